#!/bin/sh
# Starts the local service in the background and returns at once (the application runs this
# with "/bin/sh iniciar.sh" in this folder when nothing answers on the service's port).
#   EMISSOR_SERVICO_BIN  the service executable (default: <EMISSOR_BUILD or ../build>/servico_local/servico_local)
#   EMISSOR_SERVICO_PID  file that receives the started process id (default: beside the executable,
#                        or in the user's data folder when the executable's folder is not writable)
#   EMISSOR_INSTALACAO   installation INI whose [servicoLocal] gives the port, the schemas folder
#                        and the state folder (porta, schemas, estado)
# Further arguments go to the service (--porta, --schemas, --estado).
pasta="$(cd "$(dirname "$0")" && pwd)"
bin="${EMISSOR_SERVICO_BIN:-${EMISSOR_BUILD:-$pasta/../build}/servico_local/servico_local}"
if [ ! -x "$bin" ]; then
    echo "iniciar.sh: executável do serviço local não encontrado em $bin (rode ./scripts/build.sh)" >&2
    exit 1
fi
# The log and the process id go beside the executable, or, where the user cannot write there, into
# the user's data folder, which the service also takes for its state file then.
pasta_bin="$(dirname "$bin")"
saida="$pasta_bin"
if [ ! -w "$saida" ]; then
    saida="${XDG_DATA_HOME:-$HOME/.local/share}/servico_local"
    mkdir -p "$saida" || exit 1
fi
pid="${EMISSOR_SERVICO_PID:-$saida/servico_local.pid}"
nohup "$bin" "$@" >>"$saida/servico_local.log" 2>&1 </dev/null &
echo $! >"$pid"
exit 0
