"""Helpers shared by several test files."""

import json


class Proxy(object):
    """Forwards to a real model, except for the names in `fail`, which raise."""

    def __init__(self, real, **fail):
        self._real = real
        self._fail = fail

    def __getattr__(self, name):
        if name in self._fail:
            raise self._fail[name]
        return getattr(self._real, name)


def fill(view, rows, cols):
    """A rows x cols table whose every cell holds the text 'r<row>c<col>'."""
    view.insertNewColumns(cols)
    view.insertNewRows(rows)
    for r in range(rows):
        for c in range(cols):
            view.setTextAtIndex(r, c, "r%dc%d" % (r, c))


class Equals(object):
    """Compares equal to anything by `answer`, or raises it when it is an
    exception: a stand-in for a Qt constant or a role."""

    def __init__(self, answer):
        self.answer = answer

    def __eq__(self, other):
        if isinstance(self.answer, BaseException):
            raise self.answer
        return self.answer

    __hash__ = object.__hash__


def result_of(proc):
    """The JSON that a child process wrote to stderr after "RESULT "."""
    found = [line[len("RESULT "):] for line in proc.stderr.splitlines()
             if line.startswith("RESULT ")]
    assert len(found) == 1, proc.stderr
    return json.loads(found[0])
