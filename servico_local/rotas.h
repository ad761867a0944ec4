#pragma once

class QHttpServer;

namespace servico {

class Servico;

// The paths of the local-service protocol, each a POST of one JSON object answered by one JSON
// object in UTF-8; any other path answers 404 with a reason.
void registrarRotas(QHttpServer &servidor, Servico &servico);

} // namespace servico
