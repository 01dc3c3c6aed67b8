# A loopback HTTPS server for the launcher's redirect tests: /hopN redirects to /hop(N+1) until
# /hop{last} redirects to /pkg.zip, which serves the package; every request's path and invite
# header are appended to the log. Prints its port and process id, then serves until killed.
import http.server
import os
import ssl
import sys

cert, key, package, log, last = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?")[0]
        with open(log, "a") as out:
            out.write(f"{path}|{self.headers.get('X-Brisel-Invite', '')}|{'invite=' in self.path}\n")
        if path.startswith("/hop"):
            n = int(path[4:])
            target = "/pkg.zip" if n >= last else f"/hop{n + 1}"
            self.send_response(302)
            self.send_header("Location", f"https://localhost:{self.server.server_port}{target}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(package, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_port, os.getpid(), flush=True)
server.serve_forever()
