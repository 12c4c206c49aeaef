"""General routes used by the transport tests.

  <any method> /echo         answers the request it received as JSON
  GET /blob/<size>[/<name>]  <size> bytes where byte i is i % 251 (whole or by Range)
"""

import re

from standin.routing import Response

BLOB_PATTERN_LENGTH = 251
_PATTERN = bytes(range(BLOB_PATTERN_LENGTH))


def blob_bytes(size):
    repeats = size // BLOB_PATTERN_LENGTH + 1
    return (_PATTERN * repeats)[:size]


def echo(request):
    return Response.json(request.record())


def blob(request):
    return Response(200, blob_bytes(int(request.match.group(1))))


def register(router):
    for method in ("GET", "POST", "PUT", "DELETE", "PATCH", "HEAD"):
        router.add(method, "/echo", echo)
    router.add("GET", re.compile(r"/blob/(\d+)(?:/[^/]*)?"), blob)
