"""Per-test behaviour and the request record.

Tests add rules through the control endpoint; the first rule whose path (exact, or
prefix when it ends with "*") and optional method match a request decides how the
request is answered. A rule may carry:
  times      how many requests it applies to (default: all)
  hold       name of a gate: the request waits until the gate is released
  delay_ms   wait before answering
  status     answer with this status (and "body", default empty) instead of the route
  redirect   answer 302 (or "redirect_status") with this Location
  malformed  cut the route's body in half, so it no longer parses
  tamper     flip one byte in the middle of the route's body, keeping its length
  range      "ignore" to answer Range requests with the whole body (default: honour)
  stream     {"chunk": bytes, "delay_ms": ms}: write the body slowly; with
             "hold": gate, the head and first chunk leave, the rest waits at the gate
  headers    extra response headers, as [[name, value], ...]
"""

import threading

HOLD_LIMIT_SECONDS = 120


class Gate:
    def __init__(self):
        self.open = False
        self.waiting = 0


class Behaviour:
    def __init__(self):
        self._lock = threading.Condition()
        self._rules = []
        self._records = []
        self._gates = {}

    def reset(self):
        with self._lock:
            self._rules.clear()
            self._records.clear()
            for gate in self._gates.values():
                gate.open = True
            self._gates = {}
            self._lock.notify_all()

    def add_rules(self, rules):
        with self._lock:
            self._rules.extend(dict(rule) for rule in rules)

    def record(self, request):
        with self._lock:
            entry = request.record()
            entry["seq"] = len(self._records) + 1
            self._records.append(entry)

    def records(self, path=None):
        with self._lock:
            return [r for r in self._records if path is None or r["path"] == path]

    def take_rule(self, request):
        with self._lock:
            for rule in self._rules:
                if not _matches(rule, request):
                    continue
                times = rule.get("times")
                if times is not None:
                    if times <= 0:
                        continue
                    rule["times"] = times - 1
                return dict(rule)
            return None

    def _gate(self, name):
        return self._gates.setdefault(name, Gate())

    def wait_gate(self, name):
        with self._lock:
            gate = self._gate(name)
            gate.waiting += 1
            self._lock.notify_all()
            self._lock.wait_for(lambda: gate.open, timeout=HOLD_LIMIT_SECONDS)
            gate.waiting -= 1

    def release_gate(self, name):
        with self._lock:
            self._gate(name).open = True
            self._lock.notify_all()

    def waiting_at(self, name):
        with self._lock:
            return self._gate(name).waiting


def _matches(rule, request):
    method = rule.get("method")
    if method and method.upper() != request.method.upper():
        return False
    path = rule.get("path", "*")
    if path.endswith("*"):
        return request.path.startswith(path[:-1])
    return request.path == path
