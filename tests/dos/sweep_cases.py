"""MSGSWEEP.COM end to end (filled in with the program)."""


def run_all(build, work, posix, failures):
    pass
