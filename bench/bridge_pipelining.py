"""Writes thousands of mixed direct and task requests to a bridge at once and
counts the reply lines that do not parse, the duplicated replies and the lost
ones. Usage: python3 bench/bridge_pipelining.py BRIDGE [runs] [requests]"""
import collections
import json
import subprocess
import sys

bridge = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
count = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
commands = [
    '"cmd":"get_app_dirs","args":{}',
    '"cmd":"get_cache_size","args":{}',
    '"cmd":"git_status","args":{"repoPath":""}',
    '"cmd":"take_startup_file","args":{}',
]
bad = duplicated = lost = 0
for _ in range(runs):
    requests = "".join('{"id":%d,%s}\n' % (i, commands[i % len(commands)]) for i in range(1, count + 1))
    outcome = subprocess.run([bridge], input=requests.encode(), capture_output=True)
    replies = collections.Counter()
    for line in outcome.stdout.decode(errors="replace").split("\n"):
        if not line:
            continue
        try:
            replies[json.loads(line)["id"]] += 1
        except (ValueError, KeyError, TypeError):
            bad += 1
    duplicated += sum(n - 1 for n in replies.values() if n > 1)
    lost += sum(1 for i in range(1, count + 1) if replies[i] == 0)
print(f"{runs * count} requests: {bad} lines that do not parse, {duplicated} duplicated, {lost} lost")
