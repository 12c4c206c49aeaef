#pragma once

class CurrentAcceleration;

// The acceleration that the region dialog reads and the stop overlay stops: the
// program's model unless another was set. UI thread only.
CurrentAcceleration& DialogAcceleration();
// Null puts the program's model back.
void SetDialogAcceleration(CurrentAcceleration* acceleration);
