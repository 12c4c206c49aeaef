#!/usr/bin/env python3
"""Local stand-in for the operator's HTTPS services.

Listens on 127.0.0.1 with free ports chosen by the system:
  port          HTTPS with a certificate from the test CA (what local builds trust);
                --port fixes it, for builds whose service hosts name that port
  http_port     with --http-port only: the same service over plain HTTP (the mock host)
  web_port      with --web-port only: the same service over HTTPS for the Test web host,
                where the requests for files the program's bundle lacks arrive
  foreign_port  the same service with a certificate from an unrelated CA
  stall_port    a port whose connections never complete (connect time-outs)
and writes them, with the CA path and its own process id, to <state-dir>/service.json
once every listener is up. Routes come from routes/*.py (see standin/routing.py);
tests steer and inspect it through /_control/ (see standin/control.py). Two actions of
its own close the HTTPS port for a while, as if the service had stopped:
  POST /_control/pause?seconds=N  closes it for at most N seconds (asked on that port)
  POST /_control/resume           opens it again (asked on any other port)
"""

import argparse
import importlib.util
import json
import os
import pathlib
import socket
import ssl
import sys
import threading
from http.server import ThreadingHTTPServer

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from standin.behaviour import Behaviour  # noqa: E402
from standin.control import add_action  # noqa: E402
from standin.handler import make_handler  # noqa: E402
from standin.pausable import PausableServer  # noqa: E402
from standin.routing import Response, Router  # noqa: E402
from standin.stall import StallingPort  # noqa: E402

CONNECTION_TIMEOUT_SECONDS = 180


def accept_connection(listener):
    connection, address = listener.accept()
    connection.settimeout(CONNECTION_TIMEOUT_SECONDS)
    # Answers leave whole; nothing is gained by letting the kernel hold back their end.
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return connection, address


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128

    def __init__(self, handler, cert, key, port=0):
        super().__init__(("127.0.0.1", port), handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self._context = context

    def get_request(self):
        connection, address = accept_connection(self.socket)
        # The handshake happens in the connection's own thread, so a client that
        # stalls or refuses the certificate never blocks the accept loop.
        return self._context.wrap_socket(connection, server_side=True,
                                         do_handshake_on_connect=False), address


class PlainServer(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128

    def get_request(self):
        return accept_connection(self.socket)


def pause(server, query):
    server.pause(float(query["seconds"]))
    return Response.json({"ok": True})


def resume(server):
    server.resume()
    return Response.json({"ok": True})


def load_routes(router, folder):
    for path in sorted(folder.glob("*.py")):
        spec = importlib.util.spec_from_file_location(f"routes.{path.stem}", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        module.register(router)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--ca-dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--http-port", type=int)
    parser.add_argument("--web-port", type=int)
    parser.add_argument("--web-origin", action="append", default=[],
                        help="an origin whose pages may call the service (CORS); repeatable")
    args = parser.parse_args()
    ca_dir = pathlib.Path(args.ca_dir).resolve()
    state_dir = pathlib.Path(args.state_dir).resolve()

    router = Router(state_dir)
    load_routes(router, HERE / "routes")
    handler = make_handler(router, Behaviour(), args.web_origin)
    main_server = PausableServer(
        lambda port: TlsServer(handler, ca_dir / "server.pem", ca_dir / "server.key", port), args.port)
    add_action("POST", "pause", lambda query: pause(main_server, query))
    add_action("POST", "resume", lambda query: resume(main_server))
    foreign_server = TlsServer(handler, ca_dir / "foreign-server.pem", ca_dir / "foreign-server.key")
    servers = [foreign_server]
    http_server = web_server = None
    if args.http_port is not None:
        http_server = PlainServer(("127.0.0.1", args.http_port), handler)
        servers.append(http_server)
    if args.web_port is not None:
        web_server = TlsServer(handler, ca_dir / "server.pem", ca_dir / "server.key", args.web_port)
        servers.append(web_server)
    stall = StallingPort()
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()

    info = {
        "pid": os.getpid(),
        "port": main_server.port,
        "foreign_port": foreign_server.server_address[1],
        "stall_port": stall.port,
        "ca": str(ca_dir / "ca.pem"),
    }
    if http_server:
        info["http_port"] = http_server.server_address[1]
    if web_server:
        info["web_port"] = web_server.server_address[1]
    state_dir.mkdir(parents=True, exist_ok=True)
    temporary = state_dir / "service.json.tmp"
    temporary.write_text(json.dumps(info, indent=1))
    temporary.replace(state_dir / "service.json")
    threading.Event().wait()


if __name__ == "__main__":
    main()
