# Sourced by the benchmark scripts that compare with nginx: installs Debian's nginx for the comparison
# alone, and writes the configuration of one worker that answers every request with a fixed JSON.

# install_nginx: the package, unless nginx is there; its own service is not wanted, so starting it is
# refused while the package installs.
install_nginx() {
    command -v nginx >/dev/null && return 0
    local policy=/usr/sbin/policy-rc.d added_policy=0
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod +x "$policy" && added_policy=1
    fi
    apt-get install -y --no-install-recommends nginx >/dev/null
    if [ "$added_policy" = 1 ]; then rm -f "$policy"; fi
}

# write_nginx_conf DIR PORT JSON: DIR/nginx.conf for a worker on 127.0.0.1:PORT answering 200 with JSON
# (on persistent connections as long as the client keeps them),
# keeping its pid, logs and temporary files in DIR (start it with nginx -p DIR -c DIR/nginx.conf).
write_nginx_conf() {
    local dir=$1 port=$2 json=$3
    mkdir -p "$dir/logs" "$dir/tmp"
    cat >"$dir/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $dir/nginx.pid;
error_log $dir/logs/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    # A persistent connection carries any number of requests, as the server's own do.
    keepalive_requests 1000000;
    client_body_temp_path $dir/tmp/body;
    proxy_temp_path $dir/tmp/proxy;
    fastcgi_temp_path $dir/tmp/fastcgi;
    uwsgi_temp_path $dir/tmp/uwsgi;
    scgi_temp_path $dir/tmp/scgi;
    server {
        listen 127.0.0.1:$port backlog=4096;
        location / {
            default_type application/json;
            return 200 '$json';
        }
    }
}
CONF
}
