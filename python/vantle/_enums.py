"""Enumerations shown to Python users: validation profiles and failure categories."""

from __future__ import annotations

from enum import StrEnum

__all__ = ["FailureCategory", "ValidationProfile"]


class ValidationProfile(StrEnum):
    """A validation profile; the value is its short code ("1b" ... "3u", "ua1")."""

    PdfA1b = "1b"
    PdfA1a = "1a"
    PdfA2b = "2b"
    PdfA2a = "2a"
    PdfA2u = "2u"
    PdfA3b = "3b"
    PdfA3a = "3a"
    PdfA3u = "3u"
    PdfUa1 = "ua1"

    @property
    def display_name(self) -> str:
        """The profile as written in reports: "PDF/A-1b", "PDF/UA-1"."""
        if self is ValidationProfile.PdfUa1:
            return "PDF/UA-1"
        return "PDF/A-" + self.value


class FailureCategory(StrEnum):
    """What a failed rule is about; the value is its JSON form."""

    Metadata = "metadata"
    Conformance = "conformance"
