"""Helpers shared by several test files."""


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
