"""Stand-ins for the publishing services, served by httpserver.py when replies.json holds a
"publish" object. They follow the published protocols:

- Google's OAuth 2.0 for installed applications: the authorization page (GET /o/oauth2/v2/auth)
  answers with a redirect to the loopback address it was given, the token endpoint
  (POST /token) checks the PKCE code verifier against the challenge (RFC 7636, S256), the
  redirect address and the client, and renews with refresh tokens; POST /revoke (RFC 7009).
- The YouTube Data API v3 resumable upload: POST /upload/youtube/v3/videos?uploadType=resumable
  opens a session (200 and Location), PUTs with "Content-Range: bytes a-b/total" carry the
  pieces (multiples of 256 KiB but the last), 308 answers carry "Range: bytes=0-n", a PUT with
  "bytes */total" asks how much has arrived, the last piece gets the video resource.
- PeerTube: GET /api/v1/oauth-clients/local, the password and refresh grants of
  POST /api/v1/users/token (with the x-peertube-otp header for two-factor accounts),
  POST /api/v1/users/revoke-token, GET /api/v1/users/me, and the resumable upload of
  /api/v1/videos/upload-resumable (201 and a protocol-relative Location, then the same PUTs).

Every request is recorded as httpserver.py records any other. What each upload has received is
written to <folder>/upload-<id>.json: service, total, bytes held, their SHA-256, the metadata,
whether it ended.

The "publish" object of replies.json:
  {"google": {"clientId": "...", "clientSecret": "..."},
   "peertube": {"users": {"ann": "password"}, "otp": {"ann": "123456"},
                "channels": [{"id": 7, "name": "...", "displayName": "..."}], "quota": -1},
   "accessLifetime": 3600,       expires_in of access tokens
   "expireGeneration": 0,        raising it makes every access token issued so far expire
   "revokeGeneration": 0,        raising it revokes every token issued so far
   "quotaExceeded": false,       YouTube: opening an upload gets 403 quotaExceeded
   "dropPiece": {"start": n, "after": k},  the piece PUT that starts at byte n: read k bytes of
                                 it, keep what the service would keep, close the connection
   "pieceDelay": 0.0,            seconds before a piece PUT is answered
   "denyConsent": false}         the authorization page answers error=access_denied
"""

import base64
import hashlib
import json
import os
import re
import secrets
import socket
import ssl
import threading
import time
import urllib.parse

lock = threading.Lock()
state = {
    "codes": {},
    "access": {},
    "refresh": {},
    "uploads": {},
    "expireGeneration": 0,
    "revokeGeneration": 0,
}

YOUTUBE_UNIT = 256 * 1024
PATHS = (
    "/o/oauth2/v2/auth",
    "/token",
    "/revoke",
    "/upload/youtube/v3/videos",
    "/api/v1/oauth-clients/local",
    "/api/v1/users/token",
    "/api/v1/users/revoke-token",
    "/api/v1/users/me",
    "/api/v1/videos/upload-resumable",
)

PEERTUBE_CLIENT = ("0f2bcdx9e1s4rltbq8mz7ya6wn3uhvk5", "Zq81TnMvP0cR5yW2eL7uA4sK9dXg3HbJ")


def handles(method, path):
    return path in PATHS


def json_bytes(value):
    return json.dumps(value).encode("utf-8")


class Reply:
    def __init__(self, status, body=b"", content_type="application/json; charset=UTF-8", headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = headers or {}


def google_error(status, message, reason, domain="global", extra_status=None):
    error = {"code": status, "message": message, "errors": [{"message": message, "domain": domain, "reason": reason}]}
    if extra_status:
        error["status"] = extra_status
    return Reply(status, json_bytes({"error": error}))


def peertube_error(status, code, detail):
    body = {"type": "https://docs.joinpeertube.org/api-rest-reference.html#section/Errors/" + code,
            "detail": detail, "status": status, "code": code, "error": detail}
    return Reply(status, json_bytes(body), "application/problem+json; charset=utf-8")


def oauth_error(status, error, description):
    return Reply(status, json_bytes({"error": error, "error_description": description}))


def catch_up(config):
    """Applies the expiry and revocation a test asked for since the last request."""
    expire = config.get("expireGeneration", 0)
    if expire > state["expireGeneration"]:
        state["expireGeneration"] = expire
        for token in state["access"].values():
            token["expired"] = True
    revoke = config.get("revokeGeneration", 0)
    if revoke > state["revokeGeneration"]:
        state["revokeGeneration"] = revoke
        for token in list(state["access"].values()) + list(state["refresh"].values()):
            token["revoked"] = True


def issue(service, user, config, refresh=None, client=None):
    access = ("ya29." if service == "google" else "") + secrets.token_urlsafe(24)
    lifetime = config.get("accessLifetime", 3600)
    state["access"][access] = {"service": service, "user": user, "until": time.time() + lifetime,
                               "expired": False, "revoked": False, "refresh": refresh}
    reply = {"access_token": access, "expires_in": lifetime, "token_type": "Bearer"}
    if refresh is None:
        refresh = ("1//" if service == "google" else "") + secrets.token_urlsafe(24)
        state["refresh"][refresh] = {"service": service, "user": user, "revoked": False, "client": client}
        state["access"][access]["refresh"] = refresh
        reply["refresh_token"] = refresh
    return reply


def bearer_user(headers, service):
    """The user of a valid access token in the Authorization header, else None."""
    authorization = headers.get("Authorization", "")
    if not authorization.startswith("Bearer "):
        return None
    token = state["access"].get(authorization[len("Bearer "):])
    if (not token or token["service"] != service or token["expired"] or token["revoked"]
            or token["until"] < time.time()):
        return None
    return token["user"]


def form(body):
    return dict(urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True))


def is_loopback_redirect(uri):
    parsed = urllib.parse.urlsplit(uri)
    return (parsed.scheme == "http" and parsed.hostname in ("127.0.0.1", "localhost", "::1")
            and parsed.port is not None and not parsed.query and not parsed.fragment)


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).decode("ascii").rstrip("=")


# ---- Google

def google_authorize(query, config):
    google = config.get("google", {})
    q = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    if q.get("client_id") != google.get("clientId"):
        return Reply(400, b"Error 401: invalid_client", "text/html")
    redirect = q.get("redirect_uri", "")
    if not is_loopback_redirect(redirect):
        return Reply(400, b"Error 400: redirect_uri_mismatch", "text/html")
    challenge = q.get("code_challenge", "")
    if (q.get("response_type") != "code" or q.get("code_challenge_method") != "S256"
            or not re.fullmatch(r"[A-Za-z0-9._~-]{43,128}", challenge) or not q.get("state")
            or "https://www.googleapis.com/auth/youtube.upload" not in q.get("scope", "").split(" ")):
        return Reply(400, b"Error 400: invalid_request", "text/html")
    if config.get("denyConsent"):
        answer = {"error": "access_denied", "state": q["state"]}
    else:
        code = "4/" + secrets.token_urlsafe(24)
        state["codes"][code] = {"challenge": challenge, "redirect": redirect, "client": q["client_id"],
                                "offline": q.get("access_type") == "offline"}
        answer = {"code": code, "state": q["state"], "scope": q.get("scope", "")}
    return Reply(302, b"", "text/html", {"Location": redirect + "?" + urllib.parse.urlencode(answer)})


def google_token(body, config):
    google = config.get("google", {})
    f = form(body)
    if f.get("client_id") != google.get("clientId") or f.get("client_secret") != google.get("clientSecret"):
        return oauth_error(401, "invalid_client", "The OAuth client was not found.")
    grant = f.get("grant_type")
    if grant == "authorization_code":
        code = state["codes"].pop(f.get("code", ""), None)
        if code is None:
            return oauth_error(400, "invalid_grant", "Malformed auth code.")
        if f.get("redirect_uri") != code["redirect"]:
            return oauth_error(400, "redirect_uri_mismatch", "Bad Request")
        if s256(f.get("code_verifier", "")) != code["challenge"]:
            return oauth_error(400, "invalid_grant", "Missing code verifier.")
        reply = issue("google", "ann", config, client=f["client_id"])
        if not code["offline"]:
            reply.pop("refresh_token")
        reply["scope"] = "https://www.googleapis.com/auth/youtube.upload"
        return Reply(200, json_bytes(reply))
    if grant == "refresh_token":
        refresh = state["refresh"].get(f.get("refresh_token", ""))
        if refresh is None or refresh["revoked"] or refresh["service"] != "google":
            return oauth_error(400, "invalid_grant", "Token has been expired or revoked.")
        # Google keeps the refresh token it gave: the answer holds none.
        return Reply(200, json_bytes(issue("google", refresh["user"], config, refresh=f["refresh_token"])))
    return oauth_error(400, "unsupported_grant_type", "Invalid grant_type: " + str(grant))


def revoke_token(token):
    if token in state["refresh"]:
        state["refresh"][token]["revoked"] = True
        for access in state["access"].values():
            if access["refresh"] == token:
                access["revoked"] = True
        return True
    if token in state["access"]:
        state["access"][token]["revoked"] = True
        return True
    return False


def google_revoke(body):
    if not revoke_token(form(body).get("token", "")):
        return oauth_error(400, "invalid_token", "Token expired or revoked")
    return Reply(200, b"{}")


# ---- Uploads

def write_upload(folder, upload_id):
    upload = state["uploads"][upload_id]
    summary = {"id": upload_id, "service": upload["service"], "total": upload["total"],
               "held": len(upload["data"]), "sha256": hashlib.sha256(upload["data"]).hexdigest(),
               "meta": upload["meta"], "type": upload["type"], "done": upload["done"],
               "deleted": upload.get("deleted", False)}
    name = os.path.join(folder, "upload-%s.json" % upload_id)
    with open(name + ".part", "w", encoding="utf-8") as file:
        json.dump(summary, file)
    os.replace(name + ".part", name)


def open_upload(service, user, headers, meta, folder, location):
    try:
        total = int(headers.get("X-Upload-Content-Length", ""))
    except ValueError:
        return None, Reply(400, b"X-Upload-Content-Length missing", "text/plain")
    upload_id = secrets.token_hex(8)
    state["uploads"][upload_id] = {"service": service, "user": user, "total": total, "data": bytearray(),
                                   "meta": meta, "type": headers.get("X-Upload-Content-Type", ""),
                                   "done": False}
    write_upload(folder, upload_id)
    return upload_id, Reply(201 if service == "peertube" else 200, b"", "text/plain",
                            {"Location": location + upload_id})


def finished_reply(upload_id):
    upload = state["uploads"][upload_id]
    if upload["service"] == "youtube":
        snippet = dict(upload["meta"].get("snippet", {}))
        snippet["channelTitle"] = "Ann's Channel"
        video = {"kind": "youtube#video", "id": "vid" + upload_id[:8], "snippet": snippet,
                 "status": upload["meta"].get("status", {})}
        return Reply(200, json_bytes(video))
    return Reply(200, json_bytes({"video": {"id": 42, "shortUUID": "pt" + upload_id[:8],
                                            "uuid": "9c9de5e8-0a1b-4c2d-8e3f-" + upload_id[:12]}}))


def held_reply(upload):
    headers = {}
    if upload["data"]:
        headers["Range"] = "bytes=0-%d" % (len(upload["data"]) - 1)
    return Reply(308, b"", "text/plain", headers)


def put_piece(handler, upload_id, config, folder):
    """Reads the body of a piece PUT itself: a dropped piece is read in part."""
    upload = state["uploads"].get(upload_id)
    length = int(handler.headers.get("Content-Length", "0") or 0)
    if upload is None or upload.get("deleted"):
        return None, Reply(404, b"Not Found", "text/plain")
    content_range = handler.headers.get("Content-Range", "")
    asked = re.fullmatch(r"bytes \*/(\d+)", content_range)
    if asked:
        handler.rfile.read(length)
        if int(asked.group(1)) != upload["total"]:
            return None, Reply(400, b"Content-Range does not match the upload", "text/plain")
        if upload["done"]:
            return None, finished_reply(upload_id)
        return None, held_reply(upload)
    piece = re.fullmatch(r"bytes (\d+)-(\d+)/(\d+)", content_range)
    if not piece:
        handler.rfile.read(length)
        return None, Reply(400, b"Content-Range missing", "text/plain")
    first, last, total = (int(piece.group(i)) for i in (1, 2, 3))
    if total != upload["total"] or last < first or last >= total or length != last - first + 1:
        handler.rfile.read(length)
        return None, Reply(400, b"Content-Range does not match the body or the upload", "text/plain")
    if first != len(upload["data"]):
        handler.rfile.read(length)
        return None, Reply(400, ("Expected the piece at byte %d, not %d" % (len(upload["data"]), first)).encode(),
                           "text/plain")
    if upload["service"] == "youtube" and last + 1 != total and length % YOUTUBE_UNIT:
        handler.rfile.read(length)
        return None, Reply(400, b"Pieces but the last must be multiples of 256 KiB", "text/plain")
    drop = config.get("dropPiece") or {}
    dropping = drop.get("start") == first and "dropped" not in upload
    wanted = min(length, drop.get("after", 0)) if dropping else length
    received = bytearray()
    while len(received) < wanted:
        chunk = handler.rfile.read(min(65536, wanted - len(received)))
        if not chunk:
            break
        received += chunk
    if dropping or len(received) < length:
        # The connection broke off: the service keeps what it had safely, in whole units.
        unit = YOUTUBE_UNIT if upload["service"] == "youtube" else 1
        upload["data"] += received[:len(received) // unit * unit]
        upload["dropped"] = True
        write_upload(folder, upload_id)
        return received, "drop"
    upload["data"] += received
    if len(upload["data"]) == upload["total"]:
        upload["done"] = True
    write_upload(folder, upload_id)
    if upload["done"]:
        return received, finished_reply(upload_id)
    return received, held_reply(upload)


# ---- YouTube

def youtube_open(handler, query, body, config, folder, base):
    user = bearer_user(handler.headers, "google")
    if user is None:
        return google_error(401, "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                                 "login cookie or other valid authentication credential.", "authError",
                            extra_status="UNAUTHENTICATED")
    if config.get("quotaExceeded"):
        return google_error(403, "The request cannot be completed because you have exceeded your "
                                 "<a href=\"/youtube/v3/getting-started#quota\">quota</a>.", "quotaExceeded",
                            domain="youtube.quota")
    q = dict(urllib.parse.parse_qsl(query))
    try:
        meta = json.loads(body.decode("utf-8"))
        title = meta["snippet"]["title"]
        privacy = meta["status"]["privacyStatus"]
    except (ValueError, KeyError, TypeError):
        return google_error(400, "The request metadata is invalid.", "invalidMetadata")
    if (q.get("uploadType") != "resumable" or "snippet" not in q.get("part", "").split(",")
            or not title or len(title) > 100 or "<" in title or ">" in title
            or privacy not in ("private", "unlisted", "public")):
        return google_error(400, "The request metadata specifies an invalid video title.", "invalidTitle")
    content_type = handler.headers.get("X-Upload-Content-Type", "")
    if not (content_type.startswith("video/") or content_type == "application/octet-stream"):
        return google_error(400, "Media type '%s' is not supported." % content_type, "badContent")
    _, reply = open_upload("youtube", user, handler.headers, meta, folder,
                           base + "/upload/youtube/v3/videos?uploadType=resumable&upload_id=")
    return reply


# ---- PeerTube

def peertube_token(handler, body, config):
    peertube = config.get("peertube", {})
    f = form(body)
    if (f.get("client_id"), f.get("client_secret")) != PEERTUBE_CLIENT:
        return peertube_error(400, "invalid_client", "Invalid client: client is invalid")
    grant = f.get("grant_type")
    if grant == "password":
        user = f.get("username", "")
        if peertube.get("users", {}).get(user) != f.get("password"):
            return peertube_error(400, "invalid_grant", "Invalid grant: user credentials are invalid")
        otp = peertube.get("otp", {}).get(user)
        if otp and not handler.headers.get("x-peertube-otp"):
            return peertube_error(401, "missing_two_factor", "Missing two factor header")
        if otp and handler.headers.get("x-peertube-otp") != otp:
            return peertube_error(403, "invalid_two_factor", "Invalid two factor header")
        reply = issue("peertube", user, config, client=f["client_id"])
        reply["refresh_token_expires_in"] = 1209599
        return Reply(200, json_bytes(reply))
    if grant == "refresh_token":
        old = f.get("refresh_token", "")
        refresh = state["refresh"].get(old)
        if refresh is None or refresh["revoked"] or refresh["service"] != "peertube":
            return peertube_error(400, "invalid_grant", "Invalid grant: refresh token is invalid")
        # PeerTube hands out a new pair and forgets the old one.
        revoke_token(old)
        reply = issue("peertube", refresh["user"], config, client=f["client_id"])
        return Reply(200, json_bytes(reply))
    return peertube_error(400, "unsupported_grant_type", "Unsupported grant type")


def peertube_unauthorized():
    return peertube_error(401, "invalid_token", "Invalid token: access token is invalid")


def peertube_channels(config):
    return config.get("peertube", {}).get("channels", [])


def peertube_open(handler, body, config, folder, host):
    user = bearer_user(handler.headers, "peertube")
    if user is None:
        return peertube_unauthorized()
    try:
        meta = json.loads(body.decode("utf-8"))
    except ValueError:
        return peertube_error(400, "invalid_body", "Body is no JSON")
    name = meta.get("name")
    channels = [channel["id"] for channel in peertube_channels(config)]
    tags = meta.get("tags", [])
    if (not isinstance(name, str) or not 3 <= len(name) <= 120 or meta.get("channelId") not in channels
            or not meta.get("filename") or meta.get("privacy", 1) not in (1, 2, 3)
            or not isinstance(tags, list) or len(tags) > 5
            or any(not isinstance(tag, str) or not 2 <= len(tag) <= 30 for tag in tags)):
        return peertube_error(400, "bad_request", "Incorrect request parameters: name, channelId, privacy or tags")
    try:
        total = int(handler.headers.get("X-Upload-Content-Length", ""))
    except ValueError:
        total = -1
    quota = config.get("peertube", {}).get("quota", -1)
    if quota >= 0 and total > quota:
        return peertube_error(413, "quota_reached", "User video quota is exceeded with this video.")
    _, reply = open_upload("peertube", user, handler.headers, meta, folder,
                           "//" + host + "/api/v1/videos/upload-resumable?upload_id=")
    return reply


# ---- Dispatch

def handle(handler, config, folder, record):
    method = handler.command
    path, _, query = handler.path.partition("?")
    host = handler.headers.get("Host", "127.0.0.1")
    scheme = "https" if isinstance(handler.connection, ssl.SSLSocket) else "http"
    base = scheme + "://" + host
    q = dict(urllib.parse.parse_qsl(query))
    piece = None
    delay = 0
    with lock:
        catch_up(config)
        if method == "PUT" and path in ("/upload/youtube/v3/videos", "/api/v1/videos/upload-resumable"):
            service = "youtube" if path.startswith("/upload/") else "peertube"
            user = bearer_user(handler.headers, "google" if service == "youtube" else "peertube")
            upload = state["uploads"].get(q.get("upload_id", ""))
            if user is None or upload is None or upload["user"] != user:
                length = int(handler.headers.get("Content-Length", "0") or 0)
                body = handler.rfile.read(length)
                record(handler, body)
                reply = (google_error(401, "Invalid Credentials", "authError") if service == "youtube"
                         else peertube_unauthorized()) if user is None else Reply(404, b"Not Found", "text/plain")
            else:
                piece, reply = put_piece(handler, q["upload_id"], config, folder)
                record(handler, bytes(piece or b""))
                if piece is not None and reply != "drop":
                    delay = config.get("pieceDelay", 0)
        else:
            length = int(handler.headers.get("Content-Length", "0") or 0)
            body = handler.rfile.read(length) if length else b""
            record(handler, body)
            reply = dispatch(handler, method, path, query, q, body, config, folder, base, host)
    # Outside the lock: a slow answer holds up no other request.
    time.sleep(delay)
    if reply == "drop":
        handler.close_connection = True
        try:
            handler.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        return
    try:
        handler.send_response(reply.status)
        handler.send_header("Content-Type", reply.content_type)
        handler.send_header("Content-Length", str(len(reply.body)))
        for name, value in reply.headers.items():
            handler.send_header(name, value)
        handler.end_headers()
        handler.wfile.write(reply.body)
    except OSError:
        pass


def dispatch(handler, method, path, query, q, body, config, folder, base, host):
    if method == "GET" and path == "/o/oauth2/v2/auth":
        return google_authorize(query, config)
    if method == "POST" and path == "/token":
        return google_token(body, config)
    if method == "POST" and path == "/revoke":
        return google_revoke(body)
    if method == "POST" and path == "/upload/youtube/v3/videos":
        return youtube_open(handler, query, body, config, folder, base)
    if method == "GET" and path == "/api/v1/oauth-clients/local":
        return Reply(200, json_bytes({"client_id": PEERTUBE_CLIENT[0], "client_secret": PEERTUBE_CLIENT[1]}))
    if method == "POST" and path == "/api/v1/users/token":
        return peertube_token(handler, body, config)
    if method == "POST" and path == "/api/v1/users/revoke-token":
        authorization = handler.headers.get("Authorization", "")
        if bearer_user(handler.headers, "peertube") is None:
            return peertube_unauthorized()
        access = state["access"][authorization[len("Bearer "):]]
        revoke_token(access["refresh"])
        return Reply(200, b"{}")
    if method == "GET" and path == "/api/v1/users/me":
        user = bearer_user(handler.headers, "peertube")
        if user is None:
            return peertube_unauthorized()
        return Reply(200, json_bytes({"id": 1, "username": user, "account": {"displayName": user.title()},
                                      "videoChannels": peertube_channels(config)}))
    if method == "POST" and path == "/api/v1/videos/upload-resumable":
        return peertube_open(handler, body, config, folder, host)
    if method == "DELETE" and path in ("/api/v1/videos/upload-resumable", "/upload/youtube/v3/videos"):
        upload = state["uploads"].get(q.get("upload_id", ""))
        if upload is None:
            return Reply(404, b"Not Found", "text/plain")
        upload["deleted"] = True
        write_upload(folder, q["upload_id"])
        return Reply(204 if upload["service"] == "peertube" else 499, b"", "text/plain")
    return Reply(405, b"Method Not Allowed", "text/plain")
