"""Serves one answer of N customers with names of B bytes on 127.0.0.1:
POST / answers the GraphQL customers query; GET / returns the same body.
Prints the port on its first line."""

import json
import random
import sys
from fixed_answer_server import serve

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
NAME_BYTES = int(sys.argv[2]) if len(sys.argv) > 2 else 1024


def name(rng: random.Random, i: int) -> str:
    # Words of mixed case, so the search has both cases to fold.
    words = []
    length = 0
    while length < NAME_BYTES:
        word = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(3, 9)))
        word = word.capitalize() if rng.random() < 0.5 else word
        words.append(word)
        length += len(word) + 1
    return f"Customer {i} " + " ".join(words)[: NAME_BYTES - len(f"Customer {i} ")]


def answer() -> bytes:
    rng = random.Random(7)
    customers = [{"id": f"c-{i}", "name": name(rng, i)} for i in range(COUNT)]
    return json.dumps({"data": {"customers": customers}}, separators=(",", ":")).encode()


BODY = answer()

serve(BODY)
