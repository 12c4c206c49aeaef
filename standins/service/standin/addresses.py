"""This service's own address, which fixtures name as "{base}"."""

import json


def base_of(request):
    return "https://" + (request.header("Host") or "127.0.0.1")


def with_base(value, base):
    """Puts this service's own address where the fixtures say {base}."""
    text = json.dumps(value, ensure_ascii=False).replace("{base}", base)
    return json.loads(text)
