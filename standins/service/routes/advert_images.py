"""Advert pictures, as the advert fixtures name them.

  GET /img/adverts/<name>   the file <name> of advert_images/ (PNG or WebP; 501.webp
                            is animated, three frames); 404 for any other name

Besides the fixtures' covers, flat pictures whose names say their size: banners of
452 x 100 (banner_red.png, banner_green.png, banner_blue.png and banner_anim.webp,
animated, yellow then cyan), bubbles (bubble_<w>x<h>.png) and pop_600x400.png.

The pictures are tiny: made once with Debian's webp tools (cwebp -lossless,
img2webp -lossless for the animated one) from plain PNGs.
"""

import pathlib
import re

from standin.routing import Response

FOLDER = pathlib.Path(__file__).resolve().parent / "advert_images"
CONTENT_TYPES = {".png": "image/png", ".webp": "image/webp"}


def picture(request):
    name = request.match.group(1)
    path = FOLDER / name
    content_type = CONTENT_TYPES.get(path.suffix)
    if content_type is None or not path.is_file():
        return Response.json({"error": "no such picture", "path": request.path}, 404)
    return Response.file(path, content_type)


def register(router):
    # One plain file name: no folder of the service can be reached through it.
    router.add("GET", re.compile(r"/img/adverts/([A-Za-z0-9_-]+\.[a-z]+)"), picture)
