# shellcheck shell=bash source=packaging/state.sh
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The setwalk authors
# The release's jobs: release.sh --target NAME for each target and for
# source, each in $work/jobs/NAME, $jobs side by side under xargs.
[ -n "${release_state:-}" ] || . "${BASH_SOURCE[0]%/*}/state.sh"

# run_jobs OPTION...: each job, release.sh OPTION... --target NAME, in a
# session of its own (NAME.session), logged in NAME.log; one that fails
# (NAME.failed) stops the others and the release, showing its log's end.
run_jobs() {
    local pid failed name first=() then=()
    step "build, test, pack, check and try each target's downloads, and the sources: $((${#targets[@]} + 1)) jobs, $jobs side by side"
    mkdir "$work/jobs"
    # The longest first (Windows, whose suites start wine, and the sources),
    # so that none is left to run alone at the end.
    for name in "${targets[@]}"; do
        if [ "$(target "$name" wine)" = - ]; then then+=("$name"); else first+=("$name"); fi
    done
    first+=(source)
    # shellcheck disable=SC2016 # expanded by the job's shell
    printf '%s\0' "${first[@]}" "${then[@]}" | xargs -0 -P "$jobs" -I '{}' setsid bash -c '
        jobs=$1 name=$2 && shift 2
        echo "$$" > "$jobs/$name.session"
        echo "release: the job of $name started"
        # A job that fails exits 255, on which xargs starts no other.
        SETWALK_JOB=$jobs/$name "$@" --target "$name" "$jobs/$name/out" > "$jobs/$name.log" 2>&1 ||
            exit 255
        echo "release: the job of $name passed"' \
        job "$work/jobs" '{}' "$packaging/release.sh" "$@" &
    pid=$!
    while kill -0 "$pid" 2> /dev/null && ! compgen -G "$work/jobs/*.failed" > /dev/null; do sleep 1; done
    if ! compgen -G "$work/jobs/*.failed" > /dev/null && wait "$pid"; then
        take_jobs
        return
    fi
    stop_jobs
    wait "$pid" || true
    failed=$(find "$work/jobs" -maxdepth 1 -name '*.failed' -printf '%f\n' -quit)
    [ -n "$failed" ] || die "the jobs stopped, and none says why"
    failed=${failed%.failed}
    echo "release: the job of $failed failed; the end of its log:" >&2
    tail -n 40 "$work/jobs/$failed.log" | sed 's/^/    /' >&2
    die "the job of $failed failed"
}

# job_ends STATUS: a job's EXIT trap: its skipped checks into its folder's
# skipped; NAME.failed beside it where it failed rather than was stopped.
job_ends() {
    step_ends
    [ ${#skipped[@]} -eq 0 ] || printf '%s\n' "${skipped[@]}" > "$work/skipped"
    [ "$1" -eq 0 ] || [ "$1" -gt 128 ] || touch "$work.failed"
}

# stop_jobs: every running job's session stopped (killed after 30 s), and
# the Windows jobs' wine servers.
stop_jobs() {
    local sessions name
    sessions=$(cat "$work"/jobs/*.session 2> /dev/null | paste -sd,) || return 0
    pkill -TERM -s "$sessions" || true
    for _ in $(seq 30); do pgrep -s "$sessions" > /dev/null || break; sleep 1; done
    pkill -KILL -s "$sessions" || true
    for name in "${targets[@]}"; do
        [ "$(target "$name" wine)" = - ] || "$root/cmake/wine-run.sh" "$(target "$name" wine)" --stop
    done
    rm -f "$work"/jobs/*.session
}

# take_jobs: all that each job made and skipped, the release's, in order.
take_jobs() {
    local name job entry download
    for name in "${targets[@]}" source; do
        job=$work/jobs/$name
        for entry in "$job"/build/* "$job"/stage/*; do [ ! -e "$entry" ] || ln -s "$entry" "$work/${entry#"$job"/}"; done
        while read -r download _; do cp "$job/dist/$download" "$dist/"; done < <(downloads_of "$name")
        [ ! -e "$job/shipped" ] || cat "$job/shipped" >> "$work/shipped"
        [ ! -e "$job/skipped" ] || mapfile -t -O ${#skipped[@]} skipped < "$job/skipped"
    done
    rm "$work"/jobs/*.session
}
