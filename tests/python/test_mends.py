"""Hostile inputs that once cost unbounded work; each must end quickly with an ordinary report."""
import subprocess
import sys
import textwrap
import zlib

import vantle
from pdf_fixtures import expand, minimal_pdf, xmp_packet


def run_isolated(code: str, timeout: float = 120) -> str:
    """Runs `code` in a child interpreter so a hang fails this test instead of stalling the suite."""
    proc = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=timeout, cwd=__import__("os").path.dirname(__file__))
    assert proc.returncode == 0, proc.stderr
    return proc.stdout


def test_one_output_profile_named_by_many_intents_is_decoded_once():
    # 20,000 intents naming one profile that inflates to 8 MiB: decoding it per intent would
    # inflate 160 GB.
    out = run_isolated(
        """
        import zlib, vantle
        from pdf_fixtures import minimal_pdf, xmp_packet
        icc = bytearray(8 << 20); icc[8] = 2; icc[12:20] = b"mntrRGB "
        data = zlib.compress(bytes(icc), 9)
        intents = " ".join("8 0 R" for _ in range(20000))
        extra = ("{{object 7 0}}\\n<< /Length %d /Filter /FlateDecode /N 3 >>\\nstream\\n" % len(data)).encode("latin-1")
        extra += data + b"\\nendstream\\nendobj\\n"
        extra += b"{{object 8 0}}\\n<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 7 0 R >>\\nendobj\\n"
        pdf = minimal_pdf(xmp=xmp_packet(), catalog_extra=" /OutputIntents [" + intents + "]",
                          extra_objects=extra.decode("latin-1"))
        r = vantle.validate_pdf_bytes(pdf, profile="1b")
        print(r.document.page_count)
        """
    )
    assert out.strip() == "1"


def test_page_reached_through_a_chain_of_references():
    data = expand(
        "{{header}}{{object 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{object 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{object 3 0}}\n4 0 R\nendobj\n"
        "{{object 4 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n"
    )
    assert vantle.validate_pdf_bytes(data, profile="1b").document.page_count == 1


def test_raised_depth_limit_does_not_overflow_the_callers_stack():
    # 20,000 nested forms need far more than a thread's 8 MiB stack once the caller raises
    # max_reference_depth; the run must still end in a report.
    out = run_isolated(
        """
        import threading, vantle
        from pdf_fixtures import minimal_pdf
        n = 20000
        objs = []
        for i in range(n):
            num = 10 + i
            content = "/X Do" if i < n - 1 else "0 0 m 1 1 l S"
            res = "/Resources << /XObject << /X %d 0 R >> >>" % (num + 1) if i < n - 1 else ""
            objs.append("{{object %d 0}}\\n<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] %s /Length %d >>\\n"
                        "stream\\n%s\\nendstream\\nendobj\\n" % (num, res, len(content), content))
        data = minimal_pdf(page_content=b"/X Do", page_resources="<< /XObject << /X 10 0 R >> >>",
                           extra_objects="".join(objs))
        # Each level's records are keyed by a context that names every level above it, so the
        # content work grows with the square of the depth: the budget is raised with the depth.
        limits = vantle.SafetyLimits(max_reference_depth=100000, max_form_invocations=10**7,
                                     max_total_decoded_content_size=1 << 32)
        results = []
        threading.stack_size(1 << 20)  # a small caller stack, as embedding applications set
        t = threading.Thread(target=lambda: results.append(
            vantle.validate_pdf_bytes(data, profile="1b", limits=limits).document.page_count))
        t.start(); t.join()
        print(results[0])
        """,
        timeout=300,
    )
    assert out.strip() == "1"
