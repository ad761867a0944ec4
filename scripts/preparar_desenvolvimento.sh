#!/usr/bin/env bash
# Prepares the folders of the development installation (instalacao/desenvolvimento.ini) under
# .dev/: the base folder of the settings file and the notes folder.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dev="$raiz/.dev"
mkdir -p "$dev/base/zelvo/Aplicativos/windows" "$dev/notas"

# A throwaway A1 certificate and a settings file in plain form, so that signing and the
# homologation simulator of the local service work out of the box. Made once; remove
# .dev/base/zelvo/Aplicativos/windows/zelvoConfig.txt to make both again.
config="$dev/base/zelvo/Aplicativos/windows/zelvoConfig.txt"
certificado="$dev/certificado-desenvolvimento.pfx"
if [ ! -f "$config" ]; then
    umask 077
    senha="$(openssl rand -hex 12)"
    tmp="$(mktemp -d)"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/chave.pem" -out "$tmp/certificado.pem" -days 3650 \
        -subj "/CN=EMPRESA DE DESENVOLVIMENTO LTDA:11222333000181" 2>/dev/null
    openssl pkcs12 -export -inkey "$tmp/chave.pem" -in "$tmp/certificado.pem" -out "$certificado" \
        -passout "pass:$senha"
    rm -rf "$tmp"
    {
        printf 'Empresa|%s\n' "EMPRESA DE DESENVOLVIMENTO LTDA"
        printf 'Empresa CNPJ|%s\n' "11222333000181"
        printf 'Empresa\tIns.Estadual|%s\n' "110042490114"
        printf 'Certificado Tipo|1\n'
        printf 'Certificado A3 ID|\n'
        printf 'Certificado Path|%s\n' "$certificado"
        printf 'Certificado PWD|%s\n' "$senha"
        printf 'Pasta Emissão Notas|%s\n' "$dev/notas"
        printf 'IP Vazev Arevodo|http://127.0.0.1\n'
        printf 'Porta Vazev Arevodo|5000\n'
        printf 'Ambiente Emissão|2\n'
        printf 'CSC Produção|%s\n' "$(openssl rand -hex 16 | tr 'a-f' 'A-F')"
        printf 'ID Token Produção|000001\n'
        printf 'CSC Homologação|%s\n' "$(openssl rand -hex 16 | tr 'a-f' 'A-F')"
        printf 'ID Token Homologação|000001\n'
    } >"$config"
    echo "preparar_desenvolvimento: certificado de teste e zelvoConfig.txt criados em .dev/"
fi
