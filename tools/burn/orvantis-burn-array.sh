#!/bin/sh
# One task of a Slurm job array: burns the video on line $SLURM_ARRAY_TASK_ID of LIST, one
# video per task, with the orvantis-burn options that follow LIST.
#   sbatch --wait --array=1-N%M orvantis-burn-array.sh LIST --project DESIGN.wlt --out DIR ...
# orvantis-burn --slurm writes the list and submits this for you. The orvantis-burn run is
# $ORVANTIS_BURN when set, else the one on PATH. Exit status: that of orvantis-burn, or 2
# when the task has no video.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: orvantis-burn-array.sh LIST [orvantis-burn options]" >&2
    exit 2
fi
list=$1
shift
task=${SLURM_ARRAY_TASK_ID:-}
case $task in
'' | *[!0-9]* | 0*)
    echo "orvantis-burn-array.sh: SLURM_ARRAY_TASK_ID must be a line number from 1, not \"$task\"" >&2
    exit 2
    ;;
esac
# The whole line, whatever it holds: it is a file name and never reaches a shell again.
video=$(sed -n "${task}{p;q}" -- "$list")
if [ -z "$video" ]; then
    echo "orvantis-burn-array.sh: line $task of $list names no video" >&2
    exit 2
fi
exec "${ORVANTIS_BURN:-orvantis-burn}" "$@" --jobs 1 -- "$video"
