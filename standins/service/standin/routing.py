"""Routes of the stand-in service.

Every module in routes/ is loaded at start-up and must define register(router);
it adds its operations with router.add(method, path, handler). A path is either an
exact text or a compiled regular expression matched against the whole path; the
handler receives a Request (with .match set for expressions) and returns a Response.
"""

import json
from urllib.parse import parse_qs


class Request:
    def __init__(self, method, target, headers, body):
        self.method = method
        self.target = target
        self.path, _, query = target.partition("?")
        self.query = parse_qs(query, keep_blank_values=True)
        self.headers = headers  # list of (name, value) in arrival order
        self.body = body
        self.match = None
        self.rule = {}
        self.peer_port = None  # the client's port: one per connection

    def header(self, name, default=None):
        lower = name.lower()
        for key, value in self.headers:
            if key.lower() == lower:
                return value
        return default

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def record(self):
        return {
            "method": self.method,
            "target": self.target,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers],
            "body": self.body.decode("utf-8", errors="replace"),
            "body_hex": self.body.hex(),
            "peer_port": self.peer_port,
        }


class Response:
    def __init__(self, status=200, body=b"", content_type="application/octet-stream", headers=None):
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else bytes(body)
        self.headers = [("Content-Type", content_type)] + list(headers or [])

    @classmethod
    def json(cls, value, status=200):
        text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
        return cls(status, text, "application/json; charset=utf-8")

    @classmethod
    def file(cls, path, content_type="application/json; charset=utf-8", status=200):
        with open(path, "rb") as f:
            return cls(status, f.read(), content_type)


class Router:
    def __init__(self, state_dir=None):
        self.state_dir = state_dir  # the service's folder (pathlib.Path): files it serves, state it keeps
        self._exact = {}
        self._patterns = []

    def add(self, method, path, handler):
        method = method.upper()
        if isinstance(path, str):
            self._exact[(method, path)] = handler
        else:
            self._patterns.append((method, path, handler))

    def resolve(self, request):
        """Returns the handler for the request, or None when no route matches."""
        method = request.method.upper()
        handler = self._exact.get((method, request.path))
        if handler:
            return handler
        for route_method, pattern, route_handler in self._patterns:
            if route_method == method:
                match = pattern.fullmatch(request.path)
                if match:
                    request.match = match
                    return route_handler
        return None
