"""Embedded files as a PDF library writes them (pikepdf's attachment API), and the catalog entries
PDF/A-2 and PDF/A-3 forbid, end to end."""

from __future__ import annotations

import io

import pikepdf
import pytest

import vantle
from conftest import build_pdf, pdfa_xmp, pdfua_xmp


def with_attachment(part: str, data: bytes, *, mime: str | None, associate: bool, relationship: str | None) -> bytes:
    pdf = pikepdf.open(io.BytesIO(build_pdf(xmp=pdfa_xmp(part), version="1.7")))
    spec = pikepdf.AttachedFileSpec(pdf, data, filename="attached.bin", mime_type=mime or "")
    pdf.attachments["attached.bin"] = spec
    # The library writes the specification (with /F and /UF naming one stream), an /AF entry in the
    # catalog and an /Unspecified relationship; keep of these what the test asks for.
    filespec = pdf.Root.Names.EmbeddedFiles.Names[1]
    if relationship is None:
        if "/AFRelationship" in filespec:
            del filespec.AFRelationship
    else:
        filespec.AFRelationship = pikepdf.Name("/" + relationship)
    if not associate and "/AF" in pdf.Root:
        del pdf.Root.AF
    out = io.BytesIO()
    pdf.save(out, object_stream_mode=pikepdf.ObjectStreamMode.disable, deterministic_id=True,
             fix_metadata_version=False)
    return out.getvalue()


def file_rules(data: bytes, profile: str) -> set[str]:
    report = vantle.validate_pdf_bytes(data, profile=profile)
    watched = ("EMBEDDED-FILE", "FILE-SPEC", "NAMES-EMBEDDED")
    return {f.rule_id.split("-", 1)[1] for f in report.failures if any(w in f.rule_id for w in watched)}


@pytest.mark.parametrize(
    ("profile", "attachment", "mime", "associate", "relationship", "expected"),
    [
        ("2b", "pdfa1b", "application/pdf", False, None, set()),
        ("2b", "text", "text/plain", False, None, {"EMBEDDED-FILE-PDFA-001"}),
        ("3b", "text", "text/plain", True, "Data", set()),
        ("3b", "text", None, True, "Data", {"EMBEDDED-FILE-MIME-001"}),
        ("3b", "text", "text/plain", False, None, {"FILE-SPEC-ASSOCIATION-001", "FILE-SPEC-AF-RELATIONSHIP-001"}),
        ("1b", "pdfa1b", "application/pdf", False, None, {"FILE-SPEC-EMBEDDED-FILE-001", "NAMES-EMBEDDED-FILES-001"}),
    ],
)
def test_attachments_written_by_a_library(pdfa1b_pdf, profile, attachment, mime, associate, relationship, expected):
    data = pdfa1b_pdf if attachment == "pdfa1b" else b"plain text\n"
    document = with_attachment(profile[0], data, mime=mime, associate=associate, relationship=relationship)
    assert file_rules(document, profile) == expected


def test_forbidden_catalog_entries_fail_pdfa2_only():
    pdf = pikepdf.open(io.BytesIO(build_pdf(xmp=pdfa_xmp("2"), version="1.7")))
    pdf.Root.Requirements = pikepdf.Array([])
    pdf.Root.Perms = pikepdf.Dictionary(UR3=pikepdf.Dictionary(), Other=1)
    pdf.pages[0].obj.MediaBox = pikepdf.Array([0, 0, 20000, 100])
    out = io.BytesIO()
    pdf.save(out, object_stream_mode=pikepdf.ObjectStreamMode.disable, deterministic_id=True,
             fix_metadata_version=False)
    data = out.getvalue()
    failures = {f.rule_id: f for f in vantle.validate_pdf_bytes(data, profile="2b").failures}
    assert failures["PDFA2B-PAGE-BOUNDARY-001"].message == "page 1 has an invalid /MediaBox size"
    assert failures["PDFA2B-CATALOG-REQUIREMENTS-001"].message == "document catalog contains /Requirements"
    assert failures["PDFA2B-PERMS-ENTRIES-001"].message == (
        "permissions dictionary contains a key other than /UR3 or /DocMDP")
    ids = {f.rule_id for f in vantle.validate_pdf_bytes(data, profile="1b").failures}
    assert not ids & {"PDFA1B-PAGE-BOUNDARY-001", "PDFA1B-CATALOG-REQUIREMENTS-001", "PDFA1B-PERMS-ENTRIES-001"}


def with_open_action_file_spec(part: str, spec: str, *, indirect: bool) -> bytes:
    """A GoToR /OpenAction whose /F is a file specification that embeds a file."""
    xmp = pdfua_xmp() if part == "ua" else pdfa_xmp(part)
    pdf = pikepdf.open(io.BytesIO(build_pdf(xmp=xmp, version="1.7")))
    embedded = pdf.make_stream(b"attached\n", Type=pikepdf.Name.EmbeddedFile)
    file_spec = pikepdf.Dictionary(Type=pikepdf.Name.Filespec, EF=pikepdf.Dictionary(F=embedded))
    for key, value in (("F", "a.pdf"), ("UF", "")) if spec == "empty UF" else (("F", "a.pdf"),) if spec == "no UF" else ():
        file_spec[pikepdf.Name("/" + key)] = pikepdf.String(value)
    action = pikepdf.Dictionary(S=pikepdf.Name.GoToR, D=pikepdf.Array([0, pikepdf.Name.Fit]),
                                F=pdf.make_indirect(file_spec) if indirect else file_spec)
    pdf.Root.OpenAction = action
    out = io.BytesIO()
    pdf.save(out, object_stream_mode=pikepdf.ObjectStreamMode.disable, deterministic_id=True,
             fix_metadata_version=False)
    return out.getvalue()


@pytest.mark.parametrize(
    ("profile", "spec", "indirect", "rule", "message", "entries"),
    [
        # PDF/A-1 forbids embedded files wherever the specification is met.
        ("1b", "no UF", False, "PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", "catalog /OpenAction /F contains an EF entry", 1),
        # A direct specification inside the action is met by the actions walk only.
        ("2b", "no UF", False, "PDFA2B-FILE-SPEC-F-AND-UF-001",
         "catalog /OpenAction /F embedded-file specification is missing /F or /UF", 1),
        ("ua1", "empty UF", False, "PDFUA1-FILE-SPEC-F-AND-UF-001",
         "catalog /OpenAction /F embedded-file specification is missing or has an empty /F or /UF", 1),
        # An indirect one is met by the object scan as well: the actions walk adds its own failure.
        ("2b", "no UF", True, "PDFA2B-FILE-SPEC-F-AND-UF-001", "embedded-file specification is missing /F or /UF", 2),
    ],
)
def test_file_specifications_reached_through_actions(profile, spec, indirect, rule, message, entries):
    part = "ua" if profile == "ua1" else profile[0]
    data = with_open_action_file_spec(part, spec, indirect=indirect)
    report = vantle.validate_pdf_bytes(data, profile=profile)
    found = [f for f in report.failures if f.rule_id == rule]
    assert found, [f.rule_id for f in report.failures]
    assert found[0].message == message
    assert len(found) == entries
