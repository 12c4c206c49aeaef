"""The business API: its seventeen operations over the fixtures in routes/biz/, and the
message centre page's two ("/api/msg/read" and "/api/msg/delete", {"ids": [...]}), whose
read and deleted ids are kept per uid until a reset and shape the message list.

Every operation checks the client's common headers (Channel, Platform "4", a
six-digit AppVersion, Content-Type "application/json"; Uid and Authorization
together or not at all) and answers in the envelope {"code", "msg", "data",
"time"}, code 200 on success. A bad header, verb or body is answered with HTTP
400 and the reason in "msg"; the account needs a signed-in user (code 401).

Image and download addresses in the fixtures name this service as "{base}". The
version names the package "TarnvexSetup_1.2.26.exe"; when the service folder's
downloads/ holds that file, its real MD5 replaces the fixture's.
Tests steer answers through the control rules: "status" with a "body" for a
forced-update code 3609 or a record of the wrong kind, "status" alone for an
HTTP error, "malformed" for a body that is not JSON, "delay_ms" for a slow one.
"""

import datetime
import itertools
import json
import pathlib
import re
import threading
import time
import uuid

from standin import control
from standin import downloads
from standin.addresses import base_of, with_base
from standin import storage_credentials
from standin.routing import Response

FIXTURES = pathlib.Path(__file__).resolve().parent / "biz"

SUCCESS = 200
BAD_REQUEST = 400
SIGNED_OUT = 401
APP_VERSION = re.compile(r"\d{6}")
SIGNATURE_PAGE_LIMIT = 500
FEEDBACK_KEYS = {
    "userFeedbackId", "feedbackProblemType", "questionType", "description", "imageVideoUrls",
    "feedbackInlet", "contactInformationType", "phone", "gameName", "packageName",
    "userResolvedStatus", "officialResolvedStatus", "replyStatus", "userId", "userName",
    "userFeedbackTime", "createTime", "officialFeedbackTime", "isUploadLog", "logsFile", "logUrl",
    "feedbackPlatform",
}
SEARCH_GAME_KEYS = ("id", "gameName", "englishName", "icon", "icon2", "packageId", "freeStatus")
STS_LIFETIME = datetime.timedelta(hours=1)

_feedback_ids = itertools.count(880001)
_state_dir = None
_feedback_lock = threading.Lock()
# The message centre's changes per uid ("" signed out): read and deleted message ids.
MESSAGE_READ = 2
_message_changes = {}
_message_lock = threading.Lock()


class BadRequest(Exception):
    pass


def load(name):
    with open(FIXTURES / name, encoding="utf-8") as f:
        return json.load(f)


def envelope(data, code=SUCCESS, msg="success", status=200):
    body = {"code": code, "msg": msg, "data": data, "time": int(time.time() * 1000)}
    return Response.json(body, status)


def check_headers(request):
    problems = []
    if not request.header("Channel"):
        problems.append("Channel")
    if request.header("Platform") != "4":
        problems.append("Platform")
    if not APP_VERSION.fullmatch(request.header("AppVersion") or ""):
        problems.append("AppVersion")
    if request.header("Content-Type") != "application/json":
        problems.append("Content-Type")
    if bool(request.header("Uid")) != bool(request.header("Authorization")):
        problems.append("Uid/Authorization")
    if problems:
        raise BadRequest("missing or invalid header: " + ", ".join(problems))


def json_body(request, kind):
    try:
        body = request.json()
    except ValueError:
        raise BadRequest("body is not JSON") from None
    if not isinstance(body, kind):
        raise BadRequest("body must be a JSON " + kind.__name__)
    return body


def require_empty_body(request):
    if request.body:
        raise BadRequest("this operation takes no body")


def page_of(request):
    page = json_body(request, dict).get("pageDto")
    if not isinstance(page, dict) or not isinstance(page.get("sort"), list):
        raise BadRequest("pageDto with current, size and sort expected")
    current, size = page.get("current"), page.get("size")
    if not isinstance(current, int) or not isinstance(size, int) or current < 1 or size < 1:
        raise BadRequest("pageDto.current and pageDto.size must be positive integers")
    return current, size


def paged(games, current, size):
    total = len(games)
    return {"records": games[(current - 1) * size: current * size], "current": current,
            "size": size, "total": total, "totalPage": (total + size - 1) // size}


class Catalogue:
    def __init__(self, base):
        self.games = with_base(load("games.json"), base)
        self.by_id = {game["id"]: game for game in self.games}

    def pick(self, ids):
        return [self.by_id[i] for i in ids if i in self.by_id]

    def search_item(self, game_id):
        game = self.by_id[game_id]
        return {key: game[key] for key in SEARCH_GAME_KEYS}


def operation(handler):
    """Common part of every operation: header check, envelope, bad requests."""
    def run(request):
        try:
            check_headers(request)
            return handler(request, base_of(request))
        except BadRequest as error:
            return envelope(None, BAD_REQUEST, str(error), status=400)
    return run


def all_games(request, base):
    require_empty_body(request)
    return envelope(Catalogue(base).games)


def category_games(request, base):
    current, size = page_of(request)
    category_id = json_body(request, dict).get("categoryId")
    catalogue = Catalogue(base)
    for category in load("categories.json"):
        if category["categoryId"] == category_id:
            return envelope(paged(catalogue.pick(category["gameIds"]), current, size))
    return envelope(paged([], current, size))


def recommend_total(request, base):
    ids = {i for category in load("categories.json") for i in category["gameIds"]}
    return envelope({"total": len(ids)})


def recommend_categories(request, base):
    return envelope([{"categoryId": c["categoryId"], "categoryName": c["categoryName"]}
                     for c in load("categories.json")])


def signatures(request, base):
    require_empty_body(request)
    return envelope(load("signatures.json")[:SIGNATURE_PAGE_LIMIT])


def account(request, base):
    if not request.header("Authorization"):
        return envelope(None, SIGNED_OUT, "请先登录")
    return envelope(with_base(load("account.json"), base))


def new_version(request, base):
    version = with_base(load("version.json"), base)
    latest_code = version.pop("latestVersionCode")
    package = downloads.find(_state_dir, version["packageUrl"].rsplit("/", 1)[-1])
    if package is not None:
        version["packageMd5"] = downloads.md5_of(package)
    version["hasNewVersion"] = 1 if request.header("AppVersion") < latest_code else 2
    return envelope(version)


def sts_token(request, base):
    body = json_body(request, dict)
    if not isinstance(body.get("fileName"), str):
        raise BadRequest("fileName expected")
    if not isinstance(body.get("fileSize"), int) or body["fileSize"] < 0:
        raise BadRequest("fileSize expected")
    if not isinstance(body.get("fileType"), str):
        raise BadRequest("fileType expected")
    sts = with_base(load("sts.json"), base)
    expires = datetime.datetime.now(datetime.timezone.utc) + STS_LIFETIME
    sts["expiration"] = expires.strftime("%Y-%m-%dT%H:%M:%SZ")
    # Without a file name the prefix is the whole object name the client will use.
    sts["objectNamePrefix"] += uuid.uuid4().hex + ("/" if body["fileName"] else ".zip")
    sts["accessKeySecret"], sts["securityToken"] = storage_credentials.issue(sts["accessKeyId"])
    return envelope(sts)


def feedback(request, base):
    body = json_body(request, dict)
    missing = FEEDBACK_KEYS - body.keys()
    if missing:
        raise BadRequest("feedback lacks: " + ", ".join(sorted(missing)))
    if body["feedbackPlatform"] != 2:
        raise BadRequest("feedbackPlatform must be 2")
    with _feedback_lock:
        feedback_id = next(_feedback_ids)
    return envelope({"userFeedbackId": feedback_id, "status": "received"})


def search(request, base):
    current, size = page_of(request)
    keyword = json_body(request, dict).get("keyword")
    if not isinstance(keyword, str):
        raise BadRequest("keyword expected")
    needle = keyword.strip().casefold()
    found = [game for game in Catalogue(base).games
             if needle in game["gameName"].casefold() or needle in game["englishName"].casefold()]
    return envelope(paged(found, current, size))


def trending(request, base):
    catalogue = Catalogue(base)
    lists = load("trending.json")
    return envelope({key: [catalogue.search_item(i) for i in ids] for key, ids in lists.items()})


def advert_list(kind):
    def answer(request, base):
        require_empty_body(request)
        return envelope(with_base(load("adverts.json")[kind], base))
    return answer


def game_recommend_adverts(request, base):
    require_empty_body(request)
    return envelope(Catalogue(base).pick(load("adverts.json")["gameRecommend"]))


def detail_batch(request, base):
    ids = json_body(request, list)
    if not all(isinstance(i, int) for i in ids):
        raise BadRequest("a list of game ids expected")
    return envelope(Catalogue(base).pick(ids))


def message_changes(request):
    return _message_changes.setdefault(request.header("Uid") or "", {"read": set(), "deleted": set()})


def messages(request, base):
    require_empty_body(request)
    with _message_lock:
        changes = message_changes(request)
        listed = []
        for message in load("messages.json"):
            if message["id"] in changes["deleted"]:
                continue
            if message["id"] in changes["read"]:
                message["readStatus"] = MESSAGE_READ
            listed.append(message)
    return envelope(listed)


def message_ids(request):
    ids = json_body(request, dict).get("ids")
    if not isinstance(ids, list) or not all(type(i) is int for i in ids):
        raise BadRequest("ids: a list of message ids expected")
    return ids


def change_messages(kind):
    def answer(request, base):
        ids = message_ids(request)
        with _message_lock:
            message_changes(request)[kind].update(ids)
        return envelope(None)
    return answer


def forget_message_changes():
    with _message_lock:
        _message_changes.clear()


OPERATIONS = [
    ("POST", "/api/pcGame/all", all_games),
    ("POST", "/api/pcGame/getRecommendCategoryGames", category_games),
    ("GET", "/api/pcGame/recommendGameTotal", recommend_total),
    ("GET", "/api/pcGame/recommendCategories", recommend_categories),
    ("POST", "/api/pcGame/signature", signatures),
    ("GET", "/api/account/getAccountInfo", account),
    ("GET", "/api/start/pcVersion", new_version),
    ("POST", "/api/tools/stsToken", sts_token),
    ("POST", "/api/userFeedBack/add", feedback),
    ("POST", "/api/pcGame/searchMore", search),
    ("GET", "/api/pcGame/trendingSearch", trending),
    ("POST", "/api/advert/getPopAdvertList", advert_list("pop")),
    ("POST", "/api/advert/getGameRemandAdvertList", game_recommend_adverts),
    ("POST", "/api/advert/getBubbleAdvertList", advert_list("bubble")),
    ("POST", "/api/advert/getBannerAdvertList", advert_list("banner")),
    ("POST", "/api/pcGame/detail/batch", detail_batch),
    ("POST", "/api/msg/msgSlotList", messages),
    # The message centre page's own two operations.
    ("POST", "/api/msg/read", change_messages("read")),
    ("POST", "/api/msg/delete", change_messages("deleted")),
]


def register(router):
    global _state_dir
    _state_dir = router.state_dir
    for method, path, handler in OPERATIONS:
        router.add(method, path, operation(handler))
    control.on_reset(forget_message_changes)
