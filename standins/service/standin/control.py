"""The control endpoint through which each test prepares and inspects the service.

  POST /_control/reset                 forget rules and records, release every gate
  POST /_control/rules                 add one rule object or a list of them
  GET  /_control/requests[?path=/x]    the recorded requests, oldest first
  POST /_control/release?gate=name     let requests held at the gate go on
  GET  /_control/waiting?gate=name     {"count": requests waiting at the gate}

Route modules may add actions of their own with add_action(method, action, handler);
the handler gets the query (first value of each name) and returns a Response. State a
module keeps for the tests is forgotten at a reset through on_reset(function).
"""

from .routing import Response

CONTROL_PREFIX = "/_control/"

_actions = {}
_reset_hooks = []


def add_action(method, action, handler):
    _actions[(method.upper(), action)] = handler


def on_reset(hook):
    _reset_hooks.append(hook)


def handle_control(request, behaviour):
    action = request.path[len(CONTROL_PREFIX):]
    method = request.method.upper()
    query = {key: values[0] for key, values in request.query.items()}
    try:
        if (method, action) == ("POST", "reset"):
            behaviour.reset()
            for hook in _reset_hooks:
                hook()
            return Response.json({"ok": True})
        if (method, action) == ("POST", "rules"):
            rules = request.json()
            behaviour.add_rules(rules if isinstance(rules, list) else [rules])
            return Response.json({"ok": True})
        if (method, action) == ("GET", "requests"):
            return Response.json(behaviour.records(query.get("path")))
        if (method, action) == ("POST", "release"):
            behaviour.release_gate(query["gate"])
            return Response.json({"ok": True})
        if (method, action) == ("GET", "waiting"):
            return Response.json({"count": behaviour.waiting_at(query["gate"])})
        if (method, action) in _actions:
            return _actions[(method, action)](query)
    except (KeyError, ValueError) as error:
        return Response.json({"error": repr(error)}, 400)
    return Response.json({"error": "unknown control action", "action": action}, 404)
