"""A listener that a test can close for a while, as if the service had stopped.

The engine stand-in measures the business host by opening connections to it; while the
listener is closed those attempts are refused at once. Connections accepted before the
pause carry on. The listener opens again on the same port when the test asks or, should
the test never ask, once the time it named has passed.
"""

import threading


class PausableServer:
    def __init__(self, make_server, port):
        self._make = make_server
        self._lock = threading.Lock()
        self._timer = None
        self.server = make_server(port)
        self.port = self.server.server_address[1]
        self._start()

    def _start(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def pause(self, seconds):
        with self._lock:
            if self._timer is None:
                self.server.shutdown()
                self.server.server_close()
            else:
                self._timer.cancel()
            self._timer = threading.Timer(seconds, self.resume)
            self._timer.daemon = True
            self._timer.start()

    def resume(self):
        with self._lock:
            if self._timer is None:
                return
            self._timer.cancel()
            self._timer = None
            self.server = self._make(self.port)
            self._start()
