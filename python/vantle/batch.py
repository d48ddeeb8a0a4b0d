"""Validating many files: on this machine's threads, or on any `concurrent.futures.Executor`,
including a Dask distributed client's executor for a run over several machines.

    from dask.distributed import Client
    from vantle.batch import validate_many

    with Client("scheduler:8786") as client:
        for result in validate_many(paths, executor=client.get_executor()):
            print(result.path, result.is_compliant)

Each task validates one path in the worker's process and sends back its reports (reports pickle).
Paths must name the same files on every worker (a shared file system or object store mount).
"""

from __future__ import annotations

import concurrent.futures
import os
from dataclasses import dataclass, field
from typing import Iterable, Iterator

from . import _vantle
from ._outputs import error_text
from ._vantle import SafetyLimits, ValidationError, ValidationReport

__all__ = ["BatchResult", "validate_many"]


@dataclass
class BatchResult:
    """One file's outcome: a report per validated profile, or the error that stopped it."""

    path: str
    reports: list[ValidationReport] = field(default_factory=list)
    error: str | None = None
    error_type: str | None = None  # the exception class name, e.g. "ParseError"

    @property
    def is_compliant(self) -> bool:
        return self.error is None and all(r.is_compliant for r in self.reports)


def validate_path(path: str, profile: str | None = None, limits: SafetyLimits | None = None) -> BatchResult:
    """Validates one file: the given profile, else every profile it declares. Never raises for a
    file's own faults: they come back as the result's error."""
    try:
        if profile is None:
            reports = _vantle._validate_claims(path, limits=limits)
        else:
            reports = [_vantle.validate_pdf(path, profile=profile, limits=limits)]
        return BatchResult(path, reports=reports)
    except (ValidationError, OSError, ValueError, TypeError) as error:
        return BatchResult(path, error=error_text(error), error_type=type(error).__name__)


_END = object()


def _not_a_path(item: object) -> BatchResult:
    message = f"path must be str, bytes or os.PathLike, not {type(item).__name__}"
    return BatchResult(repr(item), error=message, error_type="TypeError")


def validate_many(
    paths: Iterable[str | os.PathLike[str]],
    executor: concurrent.futures.Executor | None = None,
    *,
    profile: str | None = None,
    limits: SafetyLimits | None = None,
    max_pending: int | None = None,
) -> Iterator[BatchResult]:
    """Validates every path on `executor` (default: threads on this machine, one per CPU; the
    validator releases the GIL) and yields results as they finish, not in input order.

    At most `max_pending` tasks are submitted ahead (default: 4 per worker thread, or 256 for a
    foreign executor), so an iterable of a million paths is never held as a million futures.

    An item that is not a path (None, a number) gives a result of its own with a TypeError, whose
    `path` is the item's repr; the items after it are validated all the same."""
    own = executor is None
    if own:
        workers = os.cpu_count() or 1
        executor = concurrent.futures.ThreadPoolExecutor(max_workers=workers)
        window = max_pending or 4 * workers
    else:
        window = max_pending or 256
    pending: set[concurrent.futures.Future[BatchResult]] = set()
    queue = iter(paths)
    exhausted = False
    try:
        while True:
            while not exhausted and len(pending) < window:
                item = next(queue, _END)
                if item is _END:
                    exhausted = True
                    break
                try:
                    path = os.fspath(item)
                except TypeError:
                    # Not a path (None, a number): that item's error, and the others still run.
                    yield _not_a_path(item)
                    continue
                pending.add(executor.submit(validate_path, path, profile, limits))
            if not pending:
                return
            done, pending = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                yield future.result()
    finally:
        for future in pending:
            future.cancel()
        if own:
            executor.shutdown(wait=False, cancel_futures=True)
