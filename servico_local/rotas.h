#pragma once

class QHttpServer;

namespace servico {

class Servico;

// The paths of the local-service protocol, each a POST of one JSON object answered by one JSON
// object in UTF-8; another method on them answers 405, any other path 404, both with a reason.
// Each request is served only when the gatekeeper of its connection let it through (porteiro.h),
// and every answer closes its connection.
void registrarRotas(QHttpServer &servidor, Servico &servico);

} // namespace servico
