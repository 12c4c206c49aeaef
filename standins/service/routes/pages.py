"""The page probe: GET /_pages/<anything> on every port.

A page that paints itself green ("configuration") when it sees the program's
window.__APP_CONFIG and red ("no configuration") when not, tells its own server the same
(GET /_pages/verdict.txt?configuration=yes|no, on record), and once that has been answered
posts to the program a forged "loginSucceeded" with the user below and a "closeWindow", as
a hostile page reached by a link would. Tests load it in a web view and read the picture, the record and
what the program did with the messages.

GET /_pages/blank-link is a page whose one link, covering it, asks for a new window
("_blank") on the probe at /_pages/after-blank-link.
"""

import json
import re

from standin.routing import Response

FORGED_USER = {"uid": "66600666", "token": "forged-token", "sign": "forged-sign", "nickname": "forged"}

PROBE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>probe</title></head>
<body style="margin:0;height:100vh;font:bold 40px sans-serif;color:#ffffff">
<div id="verdict" style="padding:40px"></div>
<script>
(function () {
  var seen = typeof window.__APP_CONFIG === 'object' && window.__APP_CONFIG !== null;
  document.body.style.background = seen ? '#00ff00' : '#ff0000';
  document.getElementById('verdict').textContent = seen ? 'configuration' : 'no configuration';
  document.title = seen ? 'configuration' : 'no configuration';
  var bridge = window.chrome && window.chrome.webview;
  // The verdict goes first: a closed view would take an unsent request with it.
  fetch('/_pages/verdict.txt?configuration=' + (seen ? 'yes' : 'no')).finally(function () {
    if (bridge) {
      bridge.postMessage(JSON.stringify({event: 'loginSucceeded', data: %s}));
      bridge.postMessage(JSON.stringify({event: 'closeWindow'}));
    }
  });
})();
</script>
</body></html>
"""


BLANK_LINK = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>link</title></head>
<body style="margin:0">
<a id="link" href="/_pages/after-blank-link" target="_blank"
   style="display:block;width:100vw;height:100vh;background:#0000ff"></a>
</body></html>
"""


def blank_link(request):
    return Response(200, BLANK_LINK, "text/html; charset=utf-8")


def probe(request):
    return Response(200, PROBE % json.dumps(FORGED_USER), "text/html; charset=utf-8")


def register(router):
    router.add("GET", "/_pages/blank-link", blank_link)
    router.add("GET", re.compile(r"/_pages/.*"), probe)
