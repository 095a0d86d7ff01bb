#!/usr/bin/env bash
# Runs the built taskpilot as the host does, over a state file of the simulated target server:
# reset, load, execute, kill and unload in separate runs, checking the output lines, the exit
# status and the state file after each.
set -uo pipefail

taskpilot=${1:?usage: taskpilot_program.sh PATH-TO-TASKPILOT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WTXSIM_STATE=$work/state.json
unset VESKELHY_TORNADO_OPTIONS
export VESKELHY_TORNADO_TIMEOUT=5
failures=0

cat >"$WTXSIM_STATE" <<'JSON'
{
  "servers": { "vxsim0": { "cpu": 91 } },
  "files": { "/prj/app.out": { "symbols": { "rtsMain": 16 }, "undefined": [ "printf", "logMsg" ] } },
  "log": []
}
JSON

# A value of the state file, by a Python expression over it, s.
state() {
    python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); print(json.dumps(eval(sys.argv[2])))' \
        "$WTXSIM_STATE" "$1"
}

# run NAME EXPECTED-OUTPUT ARGS...: runs taskpilot, which must exit with 0 and print exactly that.
run() {
    local name=$1 expected=$2
    shift 2
    output=$("$taskpilot" "$@")
    local status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL $name: exit status $status"
        failures=$((failures + 1))
    fi
    if [ "$output" != "$expected" ]; then
        echo "FAIL $name: output"
        diff <(echo "$expected") <(echo "$output")
        failures=$((failures + 1))
    fi
}

# check NAME EXPRESSION EXPECTED-JSON
check() {
    local actual
    actual=$(state "$2")
    if [ "$actual" != "$3" ]; then
        echo "FAIL $1: $2 is $actual, expected $3"
        failures=$((failures + 1))
    fi
}

run reset "::Ok::" -R -server vxsim0
check reset 's["servers"]["vxsim0"]["resets"]' '1'
check reset '"wtxTimeoutSet 5" in s["log"]' 'true'
check reset 's["log"][-2:]' '["wtxToolDetach", "wtxTerminate"]'

run load "::Ok:: -warning 'Load succeeded but the following symbols are undefined:
         printf
         logMsg
'" -L -server vxsim0 -cpu ppc -exe /prj/app.out
check load '[m["name"] for m in s["servers"]["vxsim0"]["modules"]]' '["app.out"]'

run "load on the wrong cpu" "Invalid TAG_CPU arm: Target is ppc
Invalid TAG_CPU arm: Target is ppc
Invalid TAG_CPU arm: Target is ppc
Unable to load target with /prj/app.out" -L -server vxsim0 -cpu arm -exe /prj/app.out
check "load on the wrong cpu" 'len(s["servers"]["vxsim0"]["modules"])' '1'

output=$("$taskpilot" -X -server vxsim0 -cpu ppc -exe /prj/app.out -args hello "big world")
context=${output#"::Ok:: -passback -context "}
if [[ ! "$context" =~ ^[0-9]+$ ]]; then
    echo "FAIL execute: output $output"
    failures=$((failures + 1))
fi
check execute '[t["id"] for t in s["servers"]["vxsim0"]["tasks"]]' "[$context]"
check execute 's["servers"]["vxsim0"]["tasks"][0]["args"]' '["hello", "\"big world\""]'
check execute 's["servers"]["vxsim0"]["tasks"][0]["state"]' '"running"'
check execute 's["servers"]["vxsim0"]["tasks"][0]["entry"] - s["servers"]["vxsim0"]["modules"][0]["base"]' '16'

run "kill without context" "Unable to terminate application. Missing context." -K -server vxsim0
run "kill of context abc" "$("$taskpilot")" -K -server vxsim0 -context abc
check "kill of context abc" 'len(s["servers"]["vxsim0"]["tasks"])' '1'

run kill "::Ok::" -K -server vxsim0 -context "$context"
check kill 's["servers"]["vxsim0"]["tasks"]' '[]'
run "kill again" "Unable to suspend context." -K -server vxsim0 -context "$context"

run unload "::Ok::" -U -server vxsim0 -exe /prj/app.out
check unload 's["servers"]["vxsim0"]["modules"]' '[]'
run "unload again" "Unable to get module id for app.out
Unable to unload /prj/app.out" -U -server vxsim0 -exe /prj/app.out
check "no faults" 's["faults"]' '[]'

# Paths, arguments and server names that are not UTF-8 are kept in the state file (escaped as
# U+F780 to U+F7FF), never crashed on; no temporary file stays behind.
python3 - "$WTXSIM_STATE" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["files"]["/prj/caf\uf7e9.out"] = {"symbols": {"rtsMain": 16}}
json.dump(s, open(sys.argv[1], "w"))
PY
latin1=$'/prj/caf\xe9.out'
run "load of a Latin-1 path" "::Ok::" -L -server vxsim0 -cpu ppc -exe "$latin1"
output=$("$taskpilot" -X -server vxsim0 -cpu ppc -exe "$latin1" -args $'\xff' ok)
context=${output#"::Ok:: -passback -context "}
if [[ ! "$context" =~ ^[0-9]+$ ]]; then
    echo "FAIL execute with an argument that is not UTF-8: output $output"
    failures=$((failures + 1))
fi
check "argument not UTF-8" 's["servers"]["vxsim0"]["tasks"][0]["args"]' '["\uf7ff", "ok"]'
check "module name not UTF-8" 's["servers"]["vxsim0"]["modules"][0]["name"]' '"caf\uf7e9.out"'
if [ -e "$WTXSIM_STATE.tmp" ]; then
    echo "FAIL a temporary state file stayed behind"
    failures=$((failures + 1))
fi
run "kill of the task" "::Ok::" -K -server vxsim0 -context "$context"
run "unload of a Latin-1 path" "::Ok::" -U -server vxsim0 -exe "$latin1"
run "server name not UTF-8" $'Unable to attach to target server \xfe' -R -server $'\xfe'

# A state file that cannot be written is reported, and left as it was.
mkdir "$WTXSIM_STATE.tmp"
before=$(cat "$WTXSIM_STATE")
run "state file that cannot be written" "Tornado error: cannot write the target-server state file '$WTXSIM_STATE.tmp'" \
    -X -server vxsim0 -cpu ppc -exe /prj/app.out
if [ "$(cat "$WTXSIM_STATE")" != "$before" ]; then
    echo "FAIL the state file changed although it could not be written"
    failures=$((failures + 1))
fi
rmdir "$WTXSIM_STATE.tmp"

# A state file that cannot be used is reported, not crashed on, and left as it was.
rm "$WTXSIM_STATE"
run "missing state file" "Tornado error: cannot read the target-server state file '$WTXSIM_STATE': No such file or directory" \
    -R -server vxsim0
echo '{"servers": {"vxsim0": {"cpu": "ppc"}}}' >"$WTXSIM_STATE"
run "malformed state file" "Tornado error: the target-server state file '$WTXSIM_STATE' is malformed: servers/vxsim0/cpu: expected an integer" \
    -R -server vxsim0
check "malformed state file" 's["servers"]["vxsim0"]["cpu"]' '"ppc"'

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
