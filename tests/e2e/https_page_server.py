"""Serves a folder over https with the given certificate on one loopback address and a free port, and
prints "port N" once it listens. Used by browser_test.sh for the page that needs Local Network Access.
Usage: https_page_server.py ADDRESS CERTIFICATE KEY FOLDER"""
import functools
import http.server
import ssl
import sys

address, certificate, key, folder = sys.argv[1:5]
if not address.startswith("127."):
    sys.exit("https_page_server: serves on 127.0.0.0/8 only")
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.ThreadingHTTPServer((address, 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("port", server.server_address[1], flush=True)
server.serve_forever()
