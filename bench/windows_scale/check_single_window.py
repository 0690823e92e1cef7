#!/usr/bin/python3
"""A run of one window judges that window alone: every figure the run did
not take reads "not measured", never a target met or missed."""
import os
import re
import subprocess
import sys

bench = sys.argv[1]
env = dict(os.environ, OVX_BENCH_WINDOW="modbus")
out = subprocess.run([bench, "1", "20", "40"], env=env, stdout=subprocess.PIPE, check=True,
                     timeout=240).stdout.decode()
print(out)
targets = out.split("\ntargets:\n", 1)[1].strip().splitlines()
verdicts = re.compile(r": (met|NOT met|not measured)(?=;|$)")
faults = []
for line in targets:
    judged = verdicts.findall(line)
    expected = "measured" if line.strip().startswith("Modbus master map ") else "not measured"
    if not judged:
        faults.append("no verdict: " + line)
    elif expected == "measured" and "not measured" in judged:
        faults.append("the measured window is not judged: " + line)
    elif expected == "not measured" and set(judged) != {"not measured"}:
        faults.append("a figure not taken is judged: " + line)
if len(targets) != 7 + 2 + 2:
    faults.append("%d target lines, not 11" % len(targets))
print("\n".join(faults) or "every verdict as expected")
sys.exit(1 if faults else 0)
