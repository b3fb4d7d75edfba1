"""What the test scripts share: CTest's skip status, and a check that fails
the case with its reason."""

SKIP = 77


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)
