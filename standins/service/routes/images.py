"""Game pictures and user portraits, in the colours of routes/images.json.

  GET /img/games/<id>/icon.png          204 x 300 PNG: the cover, also the detail page's poster
  GET /img/games/<id>/icon2.png         the same cover
  GET /img/games/<id>/background.webp   320 x 180 lossless WebP: the detail page's background
  GET /img/avatar/<uid>.png             64 x 64 PNG, for the fixture users and the account

The game pictures are made at build time (make-images); any other name, an id the list
lacks or a picture not made answers 404.
"""

import re

from standin import pictures
from standin.routing import Response

_state_dir = None
_colours = pictures.colours()


def missing(request):
    return Response.json({"error": "no such picture", "path": request.path}, 404)


def game_picture(request):
    game_id, name = request.match.group(1), request.match.group(2)
    if game_id not in _colours["games"] or _state_dir is None:
        return missing(request)
    if name in ("icon.png", "icon2.png"):
        path, content_type = pictures.cover_png_path(_state_dir, game_id), "image/png"
    elif name == "background.webp":
        path, content_type = pictures.background_webp_path(_state_dir, game_id), "image/webp"
    else:
        return missing(request)
    if not path.is_file():
        return missing(request)
    return Response.file(path, content_type)


def portrait(request):
    colour = _colours["users"].get(request.match.group(1))
    if colour is None:
        return missing(request)
    return Response(200, pictures.flat_png(colour, pictures.PORTRAIT_SIZE), "image/png")


def register(router):
    global _state_dir
    _state_dir = router.state_dir
    router.add("GET", re.compile(r"/img/games/([0-9]+)/([a-z0-9]+\.[a-z]+)"), game_picture)
    router.add("GET", re.compile(r"/img/avatar/([0-9]+)\.png"), portrait)
