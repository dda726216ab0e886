#!/usr/bin/env python3
"""Runs lv2_validate (Debian's lv2-dev, through sordi's sord_validate) on the Turtle files of an
LV2 bundle. Prints every error and fails on any but the known kind below.

Usage: lv2_validate_bundle.py BUNDLE
"""
import pathlib
import re
import subprocess
import sys

LV2 = "http://lv2plug.in/ns/lv2core#"

# The schema gives lv2:portProperty to ports only, but hosts (the framework's own LV2 hosting
# among them) read lv2:toggled and lv2:enumeration on a parameter to show it as a switch or a
# choice, so the description keeps them on the switches and the choices.
def is_known(error):
    message, subject, predicate, obj = error
    return (message == f"Subject not in domain <{LV2}Port>"
            and predicate == f"{LV2}portProperty"
            and obj in (f"{LV2}toggled", f"{LV2}enumeration"))


def parse(report):
    """The errors in sord_validate's report: a message line, then subject, predicate, object."""
    errors, current = [], None
    for line in report.splitlines():
        if line.startswith("error: "):
            current = [line[len("error: "):]]
            errors.append(current)
        elif current is not None and line.startswith("       ") and len(current) < 4:
            current.append(line.strip())
    return [tuple(e + [""] * (4 - len(e))) for e in errors]


def main():
    bundle = pathlib.Path(sys.argv[1])
    files = sorted(str(p) for p in bundle.glob("*.ttl"))
    if not files:
        print(f"no Turtle files in {bundle}")
        return 1

    run = subprocess.run(["lv2_validate", *files], capture_output=True, text=True)
    errors = parse(run.stderr)
    found = re.search(r"Found (\d+) errors", run.stdout)
    print(f"lv2_validate {' '.join(pathlib.Path(f).name for f in files)}: {run.stdout.strip()}")
    if found is None or int(found.group(1)) != len(errors) or (run.returncode != 0) != bool(errors):
        print(run.stderr)
        print("the report does not read as expected")
        return 1

    unknown = 0
    for error in errors:
        known = is_known(error)
        unknown += 0 if known else 1
        print(("KNOWN  " if known else "ERROR  ") + " | ".join(error))
    print(f"{len(errors)} errors, {len(errors) - unknown} known (port properties on parameters), {unknown} new")
    return 1 if unknown else 0


if __name__ == "__main__":
    sys.exit(main())
