#!/usr/bin/env bash
# The scene loader's fuzz run: fuzz/run_scene_loader.sh [SECONDS] (see fuzz/run.sh).
exec "$(dirname "$0")/run.sh" scene_loader "${1:-60}"
