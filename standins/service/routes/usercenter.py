"""The user centre: sid issue, login, user info and identity checks.

Paths: /sdk/initSdk, /user/login, /userCenterApi/getUserInfoByUid and
/user/verifyIDcard on the HTTPS ports, the same behind /mock/12 on the plain-HTTP
port. Every request must carry the eight default headers (Content-Type
"application/json; charset=UTF-8", protocol_version "1", sdk_version "1.0.1",
sdk_platform "PC", app_id, channel_id and sub_channel_id "2703", device_id) and the
three signature headers (request_id, a lower-case GUID; timestamp, UTC+8 wall-clock
time as 14 digits, at most 10 minutes off; sign). Both digests are recomputed over
the exact body bytes with the secret: the program's default, or the "secret" of the
control rule that matches the request. initSdk wants the device id "PC,PC,PC,PC";
the others "PC,PC,PC,PC," and a sid this service issued (kept in the state folder).
Any failed check is answered with HTTP 401 and the reason in "msg".

Answers are {"code", "msg", "data"}; a wrong credential or token is code 401 in an
HTTP 200. Fixture users are in routes/usercenter/users.json.

Rule keys of a matching control rule ("outcome" shapes a valid request's answer):
  secret        the secret this request is checked with
  outcome       "code" (with "code": N), "code_string", "data_string", "data_missing",
                "root_array", "third_accounts_string", "numeric_uid", "uid_missing"
                (login and user info); "sid_missing", "sid_quote" (initSdk)
HTTP errors, bodies that are not JSON and slow answers come from the common rule
keys "status", "malformed" and "delay_ms".
"""

import datetime
import hashlib
import json
import pathlib
import re
import threading
import uuid

from standin.addresses import base_of, with_base
from standin.routing import Response

FIXTURES = pathlib.Path(__file__).resolve().parent / "usercenter"
DEFAULT_SECRET = "7c1f4e9a03b85d26e4a91c07f3d852b6"
APP_ID = "2703"
DEVICE_ID_WITHOUT_SID = "PC,PC,PC,PC"
DEVICE_ID_PREFIX = "PC,PC,PC,PC,"
DEFAULT_HEADERS = {
    "Content-Type": "application/json; charset=UTF-8",
    "protocol_version": "1",
    "sdk_version": "1.0.1",
    "sdk_platform": "PC",
    "app_id": APP_ID,
    "channel_id": APP_ID,
    "sub_channel_id": APP_ID,
}
REQUEST_ID = re.compile(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")
TIMESTAMP = re.compile(r"\d{14}")
CLOCK_TOLERANCE = datetime.timedelta(minutes=10)
UTC_PLUS_8 = datetime.timezone(datetime.timedelta(hours=8))
MOCK_PREFIX = "/mock/12"
QUOTED_SID = 'sid"with-quote'


class Refused(Exception):
    pass


class Sids:
    """The sids issued so far, in <state-dir>/usercenter-sids.json."""

    def __init__(self, state_dir):
        self._lock = threading.Lock()
        self._path = pathlib.Path(state_dir) / "usercenter-sids.json" if state_dir else None
        self._sids = set()
        if self._path and self._path.exists():
            self._sids = set(json.loads(self._path.read_text(encoding="utf-8")))

    def issue(self, sid=None):
        sid = sid or uuid.uuid4().hex
        with self._lock:
            self._sids.add(sid)
            if self._path:
                temporary = self._path.with_suffix(".tmp")
                temporary.write_text(json.dumps(sorted(self._sids)), encoding="utf-8")
                temporary.replace(self._path)
        return sid

    def known(self, sid):
        with self._lock:
            return sid in self._sids


def md5_upper(data):
    return hashlib.md5(data).hexdigest().upper()


def check_request(request, expected_device_id):
    """Raises Refused with the reason unless headers and signature are right."""
    for name, value in DEFAULT_HEADERS.items():
        if request.header(name) != value:
            raise Refused(f"header {name} missing or wrong")
    device_id = request.header("device_id")
    if device_id is None or not expected_device_id(device_id):
        raise Refused("device_id not accepted")
    request_id = request.header("request_id") or ""
    if not REQUEST_ID.fullmatch(request_id):
        raise Refused("request_id malformed")
    timestamp = request.header("timestamp") or ""
    if not TIMESTAMP.fullmatch(timestamp):
        raise Refused("timestamp malformed")
    sent = datetime.datetime.strptime(timestamp, "%Y%m%d%H%M%S").replace(tzinfo=UTC_PLUS_8)
    if abs(datetime.datetime.now(datetime.timezone.utc) - sent) > CLOCK_TOLERANCE:
        raise Refused("timestamp more than 10 minutes off")
    secret = request.rule.get("secret", DEFAULT_SECRET)
    inner = md5_upper("+".join(["1", "1.0.1", APP_ID, timestamp, request_id, device_id, secret]).encode("utf-8"))
    sign = md5_upper(request.body + ("+" + inner + "+" + secret).encode("utf-8"))
    if request.header("sign") != sign:
        raise Refused("sign mismatch")


def answer(code, msg, data=None, include_data=True):
    body = {"code": code, "msg": msg}
    if include_data:
        body["data"] = data
    return Response.json(body)


def body_object(request):
    try:
        body = request.json()
    except ValueError:
        raise Refused("body is not JSON") from None
    if not isinstance(body, dict):
        raise Refused("body must be a JSON object")
    return body


class UserCentre:
    def __init__(self, state_dir):
        self.sids = Sids(state_dir)
        with open(FIXTURES / "users.json", encoding="utf-8") as f:
            self.users = json.load(f)

    def device_with_sid(self, device_id):
        return device_id.startswith(DEVICE_ID_PREFIX) and self.sids.known(device_id[len(DEVICE_ID_PREFIX):])

    def handle(self, request, operation):
        try:
            if operation == "initSdk":
                check_request(request, lambda device_id: device_id == DEVICE_ID_WITHOUT_SID)
            else:
                check_request(request, self.device_with_sid)
            return operation_handlers[operation](self, request, body_object(request))
        except Refused as error:
            return Response.json({"code": 401, "msg": str(error)}, 401)

    def init_sdk(self, request, body):
        try:
            device_info = json.loads(body.get("deviceInfo"))
        except (TypeError, ValueError):
            device_info = None
        if not isinstance(device_info, dict) or not isinstance(device_info.get("system_uuid"), str):
            raise Refused("deviceInfo must be the JSON text of an object with system_uuid")
        outcome = request.rule.get("outcome")
        if outcome == "sid_missing":
            return answer(200, "success", {})
        sid = self.sids.issue(QUOTED_SID if outcome == "sid_quote" else None)
        return answer(200, "success", {"sid": sid})

    def find_user(self, key, value):
        return next((user for user in self.users if user[key] == value), None)

    def user_answer(self, request, user):
        data = with_base({key: value for key, value in user.items() if key != "password"}, base_of(request))
        outcome = request.rule.get("outcome")
        if outcome == "code":
            return answer(request.rule["code"], "scripted code", data)
        if outcome == "code_string":
            return Response.json({"code": "200", "msg": "success", "data": data})
        if outcome == "data_string":
            return answer(200, "success", json.dumps(data, ensure_ascii=False))
        if outcome == "data_missing":
            return answer(200, "success", include_data=False)
        if outcome == "root_array":
            return Response.json([{"code": 200, "data": data}])
        if outcome == "third_accounts_string":
            data["thirdAccountList"] = "none"
        if outcome == "numeric_uid":
            data["uid"] = int(data["uid"])
        if outcome == "uid_missing":
            del data["uid"]
        return answer(200, "success", data)

    def login(self, request, body):
        for key in ("channelId", "gameId", "subChannelId"):
            if body.get(key) != int(APP_ID):
                raise Refused(f"{key} must be {APP_ID}")
        if body.get("deviceId") != request.header("device_id"):
            raise Refused("deviceId differs from the device_id header")
        mode = body.get("loginMode")
        if mode == "username" and "uid" not in body:
            user = self.find_user("userName", body.get("userName"))
            accepted = user is not None and user["password"] == body.get("auth")
        elif mode == "auto" and "userName" not in body:
            user = self.find_user("uid", body.get("uid"))
            accepted = user is not None and user["token"] == body.get("auth")
        else:
            raise Refused("loginMode with userName or uid expected")
        if not accepted:
            return answer(401, "wrong credential", None)
        return self.user_answer(request, user)

    def user_info(self, request, body):
        if body.get("businessId") != int(APP_ID):
            raise Refused(f"businessId must be {APP_ID}")
        user = self.find_user("uid", body.get("uid"))
        if user is None:
            return answer(404, "no such user", None)
        public = {key: value for key, value in user.items() if key not in ("token", "sign")}
        return self.user_answer(request, public)

    def verify_id_card(self, request, body):
        if body.get("gameId") != int(APP_ID):
            raise Refused(f"gameId must be {APP_ID}")
        card, name = body.get("cardId"), body.get("realName")
        if self.find_user("uid", body.get("uid")) is None:
            return answer(404, "no such user", None)
        if not isinstance(card, str) or not re.fullmatch(r"\d{17}[\dX]", card) or not name:
            return answer(400, "card or name invalid", None)
        try:
            birth = datetime.datetime.strptime(card[6:14], "%Y%m%d").date()
        except ValueError:
            return answer(400, "card or name invalid", None)
        today = datetime.date.today()
        age = today.year - birth.year - ((today.month, today.day) < (birth.month, birth.day))
        return answer(200, "success", {"isadult": age >= 18, "realname": name, "cardID": card})


operation_handlers = {
    "initSdk": UserCentre.init_sdk,
    "login": UserCentre.login,
    "userInfo": UserCentre.user_info,
    "verifyIdCard": UserCentre.verify_id_card,
}

PATHS = {
    "/sdk/initSdk": "initSdk",
    "/user/login": "login",
    "/userCenterApi/getUserInfoByUid": "userInfo",
    "/user/verifyIDcard": "verifyIdCard",
}


def register(router):
    centre = UserCentre(router.state_dir)
    for path, operation in PATHS.items():
        def run(request, operation=operation):
            return centre.handle(request, operation)
        router.add("POST", path, run)
        router.add("POST", MOCK_PREFIX + path, run)
