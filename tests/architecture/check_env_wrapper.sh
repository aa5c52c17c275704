#!/bin/bash
# Every call of Env and MultiplexHost (platform/env.h) is forwarded by
# EnvWrapper (platform/env_wrapper.h). A call added to the Env with a body of
# its own compiles without a forward, and every Env written on the wrapper
# (the fault double over the host, the preview, the report's folder) would
# then meet that body in place of the wrapped Env's own call.
#
#   check_env_wrapper.sh ENV_H WRAPPER_H
#
# Prints each call the wrapper does not hand to its target, and how many.
set -euo pipefail
env_h=$1 wrapper_h=$2

# The names of the virtual calls of the two classes, destructors left out.
calls=$(awk '/^class (MultiplexHost|Env) /{inside=1} inside && /^};/{inside=0}
             inside && /virtual / && !/~/' "$env_h" |
          sed -E 's/^[^(]*[ *&>]([a-z_][a-z_0-9]*)\(.*/\1/')
[ -n "$calls" ] || { echo "no calls found in $env_h"; exit 1; }

missing=0
for call in $calls; do
  if ! grep -Eq "[ *&>]$call\(" "$wrapper_h" || ! grep -Eq "target_->$call\(" "$wrapper_h"; then
    echo "EnvWrapper does not forward $call"
    missing=$((missing + 1))
  fi
done
echo "$missing call(s) not forwarded of $(echo "$calls" | wc -w)"
[ "$missing" -eq 0 ]
