"""Filters the test's input with scipy.signal.lfilter on the coefficients each filter
reports and compares with the filter's own output.

Usage: filter_scipy_check.py CASES_FILE
Lines: "input v...", then per filter "filter NAME", "b v...", "a v...", "y v...".
"""
import sys

import numpy as np
from scipy import signal


def main(path):
    cases = []
    x = None
    with open(path) as f:
        for line in f:
            key, _, rest = line.partition(" ")
            values = np.array([float(v) for v in rest.split()]) if key != "filter" else rest.strip()
            if key == "input":
                x = values
            elif key == "filter":
                cases.append({"name": values})
            else:
                cases[-1][key] = values
    failed = False
    for c in cases:
        want = signal.lfilter(c["b"], c["a"], x)
        err = np.max(np.abs(want - c["y"]))
        scale = max(np.sqrt(np.mean(want ** 2)), 1e-9)
        ok = err <= 1e-3 * scale + 1e-4
        print(f"{c['name']}: max error {err:.3g}, rms {scale:.3g} {'ok' if ok else 'MISMATCH'}")
        failed = failed or not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
