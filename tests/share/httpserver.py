#!/usr/bin/python3
"""A small HTTP server on 127.0.0.1 that stands in for the upload services in the tests.

Usage: httpserver.py <folder> [<certificate.pem> <certificate.key>]

Prints "PORT <n>" once it listens. Every request it receives is written to <folder>/<n>.json
(n counting from 1) before it is answered: method, request target, path, query items, the
header lines in the order they came, the body in base64, the parts of a multipart body as
RFC 2046 splits them, and for an "OAuth" Authorization header whether its signature checks
out under RFC 5849.

Replies come from <folder>/replies.json, read anew for each request:
  {"routes": {"GET /path": {"status": 200, "body": "...", "contentType": "...", "delay": 0.5,
                            "headers": {"Location": "..."}, "drop": false}},
   "oauth": {"consumerKey": "...", "consumerSecret": "...", "tokens": {"token": "secret"}}}
A path without a route gets 404. A route with "drop" closes the connection after reading the
request, without any answer (as a connection that breaks off does).
"""

import base64
import hashlib
import hmac
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder = sys.argv[1]
counter_lock = threading.Lock()
counter = [0]


def replies():
    try:
        with open(os.path.join(folder, "replies.json"), encoding="utf-8") as file:
            return json.load(file)
    except FileNotFoundError:
        return {}


def rfc3986(text):
    return urllib.parse.quote(text, safe="-._~")


def check_oauth(method, scheme, host_header, target, authorization, config):
    """Verifies an OAuth 1.0 HMAC-SHA1 signature the way a service does (RFC 5849 3.4)."""
    params = {}
    for item in authorization[len("OAuth "):].split(","):
        name, _, value = item.strip().partition("=")
        params[urllib.parse.unquote(name)] = urllib.parse.unquote(value.strip('"'))
    signature = params.pop("oauth_signature", "")
    pairs = [(name, value) for name, value in params.items() if name != "realm"]
    path, _, query = target.partition("?")
    pairs += urllib.parse.parse_qsl(query, keep_blank_values=True)
    normalized = sorted((rfc3986(name), rfc3986(value)) for name, value in pairs)
    parameters = "&".join(name + "=" + value for name, value in normalized)
    host, _, port = host_header.lower().partition(":")
    default_port = "443" if scheme == "https" else "80"
    authority = host if not port or port == default_port else host + ":" + port
    base_url = scheme + "://" + authority + path
    base = "&".join([method, rfc3986(base_url), rfc3986(parameters)])
    token = params.get("oauth_token", "")
    token_secret = config.get("tokens", {}).get(token, "") if token else ""
    key = rfc3986(config.get("consumerSecret", "")) + "&" + rfc3986(token_secret)
    expected = base64.b64encode(hmac.new(key.encode(), base.encode(), hashlib.sha1).digest()).decode()
    return {
        "valid": hmac.compare_digest(expected, signature)
        and params.get("oauth_consumer_key") == config.get("consumerKey"),
        "params": params,
        "baseString": base,
    }


def split_multipart(body, content_type):
    """The parts of a multipart body, split at its boundary exactly as RFC 2046 says."""
    boundary = None
    for field in content_type.split(";")[1:]:
        name, _, value = field.strip().partition("=")
        if name.lower() == "boundary":
            boundary = value.strip('"').encode("latin-1")
    if not boundary:
        return None
    delimiter = b"\r\n--" + boundary
    segments = (b"\r\n" + body).split(delimiter)
    result = {"preamble": base64.b64encode(segments[0]).decode(), "parts": [], "closed": False}
    for segment in segments[1:]:
        if segment.startswith(b"--"):
            result["closed"] = True
            result["epilogue"] = base64.b64encode(segment[2:]).decode()
            break
        if not segment.startswith(b"\r\n"):
            result["malformed"] = True
            break
        head, _, content = segment[2:].partition(b"\r\n\r\n")
        headers = [line.decode("latin-1") for line in head.split(b"\r\n") if line]
        result["parts"].append({"headers": headers, "content": base64.b64encode(content).decode()})
    return result


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        path, _, query = self.path.partition("?")
        record = {
            "method": self.command,
            "target": self.path,
            "path": path,
            "query": [[n, v] for n, v in urllib.parse.parse_qsl(query, keep_blank_values=True)],
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": base64.b64encode(body).decode(),
        }
        config = replies()
        content_type = self.headers.get("Content-Type", "")
        if content_type.lower().startswith("multipart/"):
            record["multipart"] = split_multipart(body, content_type)
        authorization = self.headers.get("Authorization", "")
        if authorization.startswith("OAuth "):
            scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
            record["oauth"] = check_oauth(self.command, scheme, self.headers.get("Host", ""),
                                          self.path, authorization, config.get("oauth", {}))
        with counter_lock:
            counter[0] += 1
            number = counter[0]
        name = os.path.join(folder, "%d.json" % number)
        with open(name + ".part", "w", encoding="utf-8") as file:
            json.dump(record, file)
        os.replace(name + ".part", name)

        route = config.get("routes", {}).get(self.command + " " + path)
        if route is None:
            route = {"status": 404, "body": "no such page"}
        time.sleep(route.get("delay", 0))
        if route.get("drop"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        reply = route.get("body", "").encode("utf-8")
        try:
            self.send_response(route.get("status", 200))
            self.send_header("Content-Type", route.get("contentType", "text/plain; charset=utf-8"))
            self.send_header("Content-Length", str(len(reply)))
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(reply)
        except OSError:
            pass  # the client gave up waiting

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
