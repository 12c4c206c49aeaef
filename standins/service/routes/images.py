"""Game pictures and user portraits, one flat colour each (routes/images.json).

  GET /img/games/<id>/icon.png          64 x 64 PNG
  GET /img/games/<id>/icon2.png         64 x 64 PNG
  GET /img/games/<id>/background.webp   320 x 180 lossless WebP, made at build time
  GET /img/avatar/<uid>.png             64 x 64 PNG, for the fixture users and the account

Any other name, or an id the fixture does not list, answers 404.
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
    colour = _colours["games"].get(game_id)
    if colour is None:
        return missing(request)
    if name in ("icon.png", "icon2.png"):
        return Response(200, pictures.flat_png(colour, pictures.ICON_SIZE), "image/png")
    path = pictures.background_webp_path(_state_dir, game_id) if _state_dir else None
    if name != "background.webp" or path is None or not path.is_file():
        return missing(request)
    return Response.file(path, "image/webp")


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
