/*
 * Returns a fresh Instalacao on each call, so a test may change its fields without affecting other
 * tests; fields not set here keep the defaults of Instalacao.
 */
#include "suporte/instalacao_teste.h"

Instalacao instalacaoDeTeste()
{
    Instalacao i;
    // The emitter's CNPJ is the one the event and document fixtures use by default, and it is also
    // given as the technical contact's.
    i.emitenteCnpj = QStringLiteral("11222333000181");
    i.emitenteIe = QStringLiteral("110042490114");
    i.emitenteCep = QStringLiteral("01001000");
    i.respTecCnpj = QStringLiteral("11222333000181");
    i.respTecEmail = QStringLiteral("suporte@example.com");
    i.respTecFone = QStringLiteral("11999999999");
    // A path that exists on the Linux machines the tests run on.
    i.servicoHostScript = QStringLiteral("/bin/sh");
    i.urlQrCodeNfce = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/nfce/qrcode");
    // Production and homologation addresses come in pairs so that tests of either environment find
    // their own.
    i.urlConsultaQrCodeNfceProducao =
        QStringLiteral("https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
    i.urlConsultaQrCodeNfceHomologacao = QStringLiteral(
        "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx");
    i.urlConsultaNfceProducao = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
    i.urlConsultaNfceHomologacao = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    i.urlConsultaNfeProducao = QStringLiteral("https://www.nfe.fazenda.sp.gov.br/consulta");
    i.urlConsultaNfeHomologacao = QStringLiteral("https://www.homologacao.nfe.fazenda.sp.gov.br/consulta");
    i.urlPortalNfeProducao = QStringLiteral("https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx");
    i.urlPortalNfeHomologacao =
        QStringLiteral("https://hom.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx");
    // A fixed cipher key and counter, so every run uses the same values.
    i.cifraChave = QStringLiteral("0f3c9a2e-71b4-4d8e-a5c6-2b9d7e1f");
    i.cifraContador = QStringLiteral("teste-ctr-01234");
    return i;
}
