# The engine's side of the package: what quorvane/__init__.py calls.
from typing import Optional, Tuple

OK: int
USAGE: int
MEMORY: int
INTERNAL: int
STOPPED: int
VERSION: str

class StopFlag:
    def __init__(self) -> None: ...
    def set(self) -> None: ...
    def is_set(self) -> bool: ...

def batch_json(
    arguments: list[str], stop: Optional[StopFlag] = None
) -> Tuple[int, bytes, bytes, Optional[BaseException]]: ...
def set_memory_limit(mib: int) -> None: ...
def memory_limit() -> int: ...
