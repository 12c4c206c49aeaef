"""The HTTP side: reads a request, records it, applies the test's rule, answers."""

import re
import ssl
import time
from http.server import BaseHTTPRequestHandler

from .control import CONTROL_PREFIX, handle_control
from .routing import Request, Response

RANGE_PATTERN = re.compile(r"bytes=(\d+)-(\d*)")


def make_handler(router, behaviour, web_origins=()):
    class Handler(ServiceHandler):
        pass

    Handler.router = router
    Handler.behaviour = behaviour
    Handler.web_origins = frozenset(origin.lower() for origin in web_origins)
    return Handler


class ServiceHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    router = None
    behaviour = None
    web_origins = frozenset()

    def log_message(self, format, *args):  # noqa: A002 - quiet: tests read the record instead
        pass

    def handle(self):
        try:
            super().handle()
        except (ssl.SSLError, ConnectionError, TimeoutError):
            # Clients that refuse our certificate or hang up mid-answer are part of the tests.
            self.close_connection = True

    def handle_one_request(self):
        try:
            self.raw_requestline = self.rfile.readline(65537)
        except (ssl.SSLError, ConnectionError):
            self.close_connection = True
            return
        if not self.raw_requestline:
            self.close_connection = True
            return
        if not self.parse_request():
            return
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        request = Request(self.command, self.path, list(self.headers.items()), body)
        request.peer_port = self.client_address[1]
        if request.method.upper() == "OPTIONS" and request.header("Access-Control-Request-Method"):
            self._send(request, Response(204, b"", "text/plain", self._preflight_headers(request)), {})
            return
        if request.path.startswith(CONTROL_PREFIX):
            self._send(request, handle_control(request, self.behaviour), {})
            return
        self.behaviour.record(request)
        rule = self.behaviour.take_rule(request) or {}
        self._answer(request, rule)

    def _answer(self, request, rule):
        if "hold" in rule:
            self.behaviour.wait_gate(rule["hold"])
        if rule.get("delay_ms"):
            time.sleep(rule["delay_ms"] / 1000.0)
        if "redirect" in rule:
            status = rule.get("redirect_status", 302)
            response = Response(status, b"", "text/plain", [("Location", rule["redirect"])])
        elif "status" in rule:
            response = Response(rule["status"], rule.get("body", ""), "application/json; charset=utf-8")
        else:
            # Routes may read their own keys of the rule that matched the request.
            request.rule = rule
            response = self._route(request)
            if rule.get("malformed"):
                response.body = response.body[: len(response.body) // 2] or b'{"'
            if rule.get("tamper") and response.body:
                middle = len(response.body) // 2
                flipped = bytes([response.body[middle] ^ 0xFF])
                response.body = response.body[:middle] + flipped + response.body[middle + 1:]
        response.headers.extend(tuple(h) for h in rule.get("headers", []))
        response.headers.extend(self._origin_headers(request))
        if rule.get("range", "honour") == "honour" and response.status == 200:
            response = _apply_range(request, response)
        self._send(request, response, rule.get("stream") or {})

    def _origin_headers(self, request):
        """Only the program's own web hosts may read answers from a page."""
        origin = request.header("Origin")
        if origin is None or origin.lower() not in self.web_origins:
            return []
        return [("Access-Control-Allow-Origin", origin), ("Vary", "Origin")]

    def _preflight_headers(self, request):
        headers = self._origin_headers(request)
        if headers:
            headers += [("Access-Control-Allow-Methods", "GET, POST, OPTIONS"),
                        ("Access-Control-Allow-Headers", request.header("Access-Control-Request-Headers") or ""),
                        ("Access-Control-Max-Age", "600")]
            if request.header("Access-Control-Request-Private-Network"):
                headers.append(("Access-Control-Allow-Private-Network", "true"))
        return headers

    def _route(self, request):
        handler = self.router.resolve(request)
        if handler is None:
            return Response.json({"error": "no route", "path": request.path}, 404)
        try:
            return handler(request)
        except Exception as error:  # a broken route must answer, not hang the client
            return Response.json({"error": repr(error)}, 500)

    def _send(self, request, response, stream):
        # Head and body leave in one write: a head sent alone waits for the client's
        # delayed acknowledgement before the body may follow (Nagle), some 40 ms a request.
        self.send_response(response.status)
        for name, value in response.headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(response.body)))
        self._headers_buffer.append(b"\r\n")
        head = b"".join(self._headers_buffer)
        self._headers_buffer = []
        body = b"" if request.method.upper() == "HEAD" else response.body
        chunk = int(stream.get("chunk", 0)) or len(body) or 1
        pause = stream.get("delay_ms", 0) / 1000.0
        self.wfile.write(head + body[:chunk])
        if chunk < len(body) and "hold" in stream:
            self.behaviour.wait_gate(stream["hold"])
        for start in range(chunk, len(body), chunk):
            if pause:
                time.sleep(pause)
            self.wfile.write(body[start:start + chunk])


def _apply_range(request, response):
    header = request.header("Range")
    match = RANGE_PATTERN.fullmatch(header.strip()) if header else None
    if not match:
        return response
    size = len(response.body)
    first = int(match.group(1))
    last = int(match.group(2)) if match.group(2) else size - 1
    if first >= size or last < first:
        return Response(416, b"", "text/plain", [("Content-Range", f"bytes */{size}")])
    last = min(last, size - 1)
    partial = Response(206, response.body[first:last + 1])
    partial.headers = response.headers + [("Content-Range", f"bytes {first}-{last}/{size}")]
    return partial
