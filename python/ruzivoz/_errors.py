"""The exceptions of ruzivoz. Each carries the one line that calstool prints
for the same failure (without the leading ``calstool: ``)."""


class Error(Exception):
    """A file that cannot be read, written or converted."""


class NotCals(Error):
    """The file is not a CALS raster. (A CALS raster of a type other than 1,
    which is not read, is an Error that says so.)"""


class Damaged(Error):
    """A CALS file whose header is refused or whose coded data breaks.

    ``row`` is the stored row (counted from 0) at which the coded data
    breaks, or None when the header itself is refused.
    """

    def __init__(self, text, row=None):
        super().__init__(text)
        self.row = row


class FileNotFound(Error, FileNotFoundError):
    """There is no file of that name."""


class UsageError(Error, ValueError):
    """A conversion or option that cannot be carried out as asked."""
