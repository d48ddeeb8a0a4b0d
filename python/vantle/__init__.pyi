import os
from ._enums import FailureCategory as FailureCategory
from ._enums import ValidationProfile as ValidationProfile
from ._vantle import ParseError as ParseError
from ._vantle import PdfDocument as PdfDocument
from ._vantle import PdfObjectId as PdfObjectId
from ._vantle import ProfileError as ProfileError
from ._vantle import SafetyLimitError as SafetyLimitError
from ._vantle import SafetyLimits as SafetyLimits
from ._vantle import ValidationCheckCounts as ValidationCheckCounts
from ._vantle import ValidationCounts as ValidationCounts
from ._vantle import ValidationError as ValidationError
from ._vantle import ValidationFailure as ValidationFailure
from ._vantle import ValidationReport as ValidationReport
from ._vantle import is_pdf_compliant as is_pdf_compliant
from ._vantle import is_pdf_compliant_bytes as is_pdf_compliant_bytes
from ._vantle import validate_pdf as validate_pdf
from ._vantle import validate_pdf_bytes as validate_pdf_bytes

__all__: list[str]

def validate_claims(path_or_bytes: str | bytes | os.PathLike[str], limits: SafetyLimits | None = None) -> list[ValidationReport]: ...
