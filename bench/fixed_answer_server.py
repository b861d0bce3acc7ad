"""A server on 127.0.0.1 that gives one fixed body to every request: POST /
as the GraphQL endpoint, GET / so curl can fetch the same bytes. Prints the
port on its first line. The body may come paced (answer_server.Pace)."""

from answer_server import Pace
from answer_server import serve as serve_answers


def serve(body: bytes, pace: Pace = Pace()):
    serve_answers(lambda method, path, request: body, pace)
