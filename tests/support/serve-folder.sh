# Sourced by the test scripts that need a feed server on the loopback interface.
#
# serve_folder FOLDER LOG serves FOLDER over HTTP (python3's server) on a free port of
# 127.0.0.1, its request log into LOG, and sets served_port and served_pid once it answers.
serve_folder() {
    served_port=$(python3 -c \
        'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server --bind 127.0.0.1 --directory "$1" "$served_port" >/dev/null 2>"$2" &
    served_pid=$!
    local _
    for _ in $(seq 100); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $served_port))" \
            2>/dev/null && return 0
        sleep 0.1
    done
    echo "serve-folder: the server of $1 did not answer on port $served_port" >&2
    return 1
}
