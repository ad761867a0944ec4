/*
 * Checks the two XML validators, XmlValidator for model 65 and XmlValidatorNfe for model 55, by
 * comparing the exact list of messages each one returns. Most tests start from the minimal passing
 * document built by documento and change it through alterado's text replacements, so each row
 * states one change and the messages it must produce, in order. Each data-driven slot fills a
 * table in its *_data function and reads it back through QFETCH under the same column names. Other
 * tests cover rewriting of the encoding declaration, parser errors taking the place of rule
 * messages, prefixed names, and documents written by the fiscal builders.
 */
#include "fiscal/xml_nfce.h"
#include "fiscal/xml_nfe.h"
#include "modules/nfce_state.h"
#include "modules/nfe_state.h"
#include "modules/xml_validator.h"
#include "modules/xml_validator_nfe.h"
#include "suporte/documentos_exemplo.h"

#include <QtTest>

namespace {

// Keys whose check digits (4 and 1) were worked out by hand from the modulo-11 rule.
const QString chave65 = QStringLiteral("35260111222333000181650010000000011123456784");
// The two keys differ only in the model digits and the final digit, so documento can choose one by
// model and use the same template for both.
const QString chave55 = QStringLiteral("35260111222333000181550010000000011123456781");

// The smallest document that passes: every group and field the checks look for.
QString documento(const QString &modelo)
{
    // Any model text other than "65" gets the 55 key, so every caller passes only "65" or "55".
    const QString chave = modelo == QLatin1String("65") ? chave65 : chave55;
    // The key fills the Id after "NFe", and its last character fills cDV, so ide's check digit
    // always agrees with the Id unless a row replaces one of them.
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
               "<ide><cUF>35</cUF><mod>%2</mod><nNF>1</nNF><dhEmi>2026-01-05T09:07:03-03:00</dhEmi>"
               "<cDV>%3</cDV></ide>"
               "<emit><CNPJ>11222333000181</CNPJ><xNome>LOJA</xNome><CRT>1</CRT></emit>"
               "<det nItem=\"1\"><prod><xProd>ITEM</xProd><vProd>10.00</vProd></prod></det>"
               "<total><ICMSTot><vNF>10.00</vNF></ICMSTot></total>"
               "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag></infNFe></NFe>")
        .arg(chave, modelo, chave.right(1));
}

// Chooses the validator with the same test as documento, so a row's model decides both the
// document and the validator that judges it.
QStringList validar(const QString &modelo, const QString &xml)
{
    return modelo == QLatin1String("65") ? XmlValidator::validarComErros(xml)
                                         : XmlValidatorNfe::validarComErros(xml);
}

// Replaces each pair in turn; the fixture must contain every text that is replaced.
QString alterado(QString xml, const QList<std::pair<QString, QString>> &trocas)
{
    // Pairs are applied one after another to the already changed text, so a later pair can match
    // text an earlier one wrote. QString::replace changes every occurrence: ("ICMSTot", "ICMSTox")
    // renames both the opening and the closing tag.
    for (const auto &[de, para] : trocas) {
        // qFatal stops the whole run, so a pair whose source text is missing fails loudly instead
        // of leaving the document unchanged and letting the row pass without testing anything.
        if (!xml.contains(de))
            qFatal("fixture sem %s", qPrintable(de));
        xml.replace(de, para);
    }
    return xml;
}

using Trocas = QList<std::pair<QString, QString>>;

} // namespace

// Required so that addColumn<Trocas> and QFETCH can store and read the list of pairs in the test
// data table.
Q_DECLARE_METATYPE(Trocas)

class TstXmlValidator : public QObject
{
    Q_OBJECT
private slots:
    void normalizeEncoding_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("saida");
        // Every rewritten case expects exactly this text, so the whole declaration is replaced by
        // a fixed one: in the last-but-two row, <?xml encoding="a"?> becomes this text even though
        // it had no version.
        const QString utf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        QTest::newRow("aspas duplas")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>" << utf8 + "<a/>";
        QTest::newRow("aspas simples") << "<?xml version='1.0' encoding='ISO-8859-1'?><a/>" << utf8 + "<a/>";
        // The standalone attribute is dropped along with the rest of the old declaration.
        QTest::newRow("standalone cai junto")
            << "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?><a/>" << utf8 + "<a/>";
        QTest::newRow("sem encoding") << "<?xml version=\"1.0\"?><a/>"
                                      << "<?xml version=\"1.0\"?><a/>";
        // An empty encoding is left alone, so the match needs at least one character between the
        // quotes.
        QTest::newRow("encoding vazio") << "<?xml version=\"1.0\" encoding=\"\"?><a/>"
                                        << "<?xml version=\"1.0\" encoding=\"\"?><a/>";
        // Uppercase XML or ENCODING is not matched, so the match is case sensitive.
        QTest::newRow("maiusculas nao conferem") << "<?XML version=\"1.0\" ENCODING=\"latin1\"?><a/>"
                                                 << "<?XML version=\"1.0\" ENCODING=\"latin1\"?><a/>";
        // A declaration after other text is still rewritten, so the match is not anchored at the
        // start.
        QTest::newRow("fora do inicio") << "<a/> <?xml version=\"1.0\" encoding=\"latin1\"?>"
                                        << "<a/> " + utf8;
        // Of four declarations, the first in double quotes ("a") and the first in single quotes
        // ("c") are rewritten, while "b" and "d" stay as they are.
        QTest::newRow("so a primeira de cada forma")
            << "<?xml encoding=\"a\"?><?xml encoding=\"b\"?><?xml encoding='c'?><?xml encoding='d'?>"
            << utf8 + "<?xml encoding=\"b\"?>" + utf8 + "<?xml encoding='d'?>";
        // Two BOMs become one, so one leading BOM is removed per call.
        QTest::newRow("bom uma vez") << QStringLiteral("\uFEFF\uFEFF<a/>") << QStringLiteral("\uFEFF<a/>");
        // A BOM followed by a declaration leaves only the rewritten declaration.
        QTest::newRow("bom e declaracao")
            << QStringLiteral("\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>") << utf8 + "<a/>";
    }
    void normalizeEncoding()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, saida);
        QCOMPARE(XmlValidator::normalizeEncoding(entrada), saida);
    }

    // Each row runs once per model. Its name carries the model, so "65 valido" and "55 valido" are
    // distinct rows, and both validators must give the same messages for the same change.
    void regras_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<Trocas>("trocas");
        QTest::addColumn<QStringList>("mensagens");
        for (const char *modelo : {"65", "55"}) {
            const QString mod = QLatin1String(modelo);
            const QString chave = mod == QLatin1String("65") ? chave65 : chave55;
            const QString dv = chave.right(1);
            // Adds a row and writes the model column, then returns the row so the caller can
            // stream trocas and mensagens in column order. It captures by reference, which holds
            // only within this loop iteration.
            const auto linha = [&](const char *nome) -> QTestData & {
                return QTest::addRow("%s %s", modelo, nome) << mod;
            };
            linha("valido") << Trocas{} << QStringList{};
            linha("sem infNFe") << Trocas{{"infNFe", "infNFx"}}
                                << QStringList{"Tag <infNFe> não encontrada. Estrutura inválida."};
            // Removing "NFe" plus the key leaves Id="", and an empty Id gets the same message as a
            // missing one.
            linha("id vazio") << Trocas{{"NFe" + chave, ""}}
                              << QStringList{"Atributo Id ausente em <infNFe>"};
            linha("sem id") << Trocas{{"Id=\"NFe" + chave + "\"", ""}}
                            << QStringList{"Atributo Id ausente em <infNFe>"};
            // With the prefix gone the Id is the bare key, and the check digit is still checked
            // against it, so the "NFe" prefix is not required.
            linha("id sem prefixo confere o digito")
                << Trocas{{"NFe" + chave, chave}, {"<cDV>" + dv, "<cDV>7"}}
                << QStringList{"Dígito verificador <cDV> (7) não confere (esperado " + dv + ")"};
            // The Id gets a second "NFe" in the middle, and no error results, so every "NFe" in
            // the Id is removed before the key is read, not only a leading one.
            linha("NFe removido em qualquer lugar")
                << Trocas{{"NFe" + chave, "NFe" + chave.left(10) + "NFe" + chave.mid(10)}} << QStringList{};
            // A 43-character key with a wrong cDV gives no message, so a key that is not full
            // length skips the digit check.
            linha("id de outro tamanho sem digito")
                << Trocas{{"NFe" + chave, "NFe" + chave.left(43)}, {"<cDV>" + dv, "<cDV>7"}} << QStringList{};
            // The key text appears only in the Id, so this changes only the Id's last character
            // while cDV keeps the original digit. No error results, so the expected digit comes
            // from the first 43 characters alone.
            linha("ultimo digito da chave nao conta")
                << Trocas{{chave, chave.left(43) + "9"}} << QStringList{};
            // Blanks around cUF are accepted, so this value is compared after trimming.
            linha("cUF com brancos") << Trocas{{"<cUF>35", "<cUF> 35 "}} << QStringList{};
            linha("cUF errado") << Trocas{{"<cUF>35", "<cUF>33"}}
                                << QStringList{"Campo <cUF> valor incorreto: 33 (esperado 35)"};
            linha("sem mod") << Trocas{{"<mod>" + mod + "</mod>", ""}}
                             << QStringList{"Campo <mod> não localizado em ide"};
            const QString outro = mod == QLatin1String("65") ? QStringLiteral("55") : QStringLiteral("65");
            // Each validator rejects the other's model and names the value it found and the one it
            // expected.
            linha("mod do outro modelo")
                << Trocas{{"<mod>" + mod, "<mod>" + outro}}
                << QStringList{"Campo <mod> valor incorreto: " + outro + " (esperado " + mod + ")"};
            // A value of only a space and a tab counts as empty.
            linha("nNF em branco") << Trocas{{"<nNF>1</nNF>", "<nNF> \t </nNF>"}}
                                   << QStringList{"Campo <nNF> obrigatório está ausente ou vazio em ide"};
            linha("sem dhEmi") << Trocas{{"<dhEmi>2026-01-05T09:07:03-03:00</dhEmi>", ""}}
                               << QStringList{"Campo <dhEmi> obrigatório está ausente ou vazio em ide"};
            linha("digito errado") << Trocas{{"<cDV>" + dv, "<cDV>3"}}
                                   << QStringList{"Dígito verificador <cDV> (3) não confere (esperado " + dv +
                                                  ")"};
            // A missing cDV is reported as a mismatch with an empty value in the parentheses, not
            // as a missing field.
            linha("sem cDV") << Trocas{{"<cDV>" + dv + "</cDV>", ""}}
                             << QStringList{"Dígito verificador <cDV> () não confere (esperado " + dv + ")"};
            // Renaming both tags keeps the XML well formed. Only one message is expected, so ide's
            // fields are not reported one by one when the group is absent.
            linha("sem ide") << Trocas{{"<ide>", "<idx>"}, {"</ide>", "</idx>"}}
                             << QStringList{"Bloco <ide> não encontrado"};
            linha("sem emit") << Trocas{{"<emit>", "<emix>"}, {"</emit>", "</emix>"}}
                              << QStringList{"Bloco <emit> não encontrado"};
            // Three fields fail in three ways: removed, blank, and a self-closing empty element.
            // Each is reported, in CNPJ, xNome, CRT order.
            linha("emit incompleto") << Trocas{{"<CNPJ>11222333000181</CNPJ>", ""},
                                               {"<xNome>LOJA", "<xNome>  "},
                                               {"<CRT>1</CRT>", "<CRT/>"}}
                                     << QStringList{"Campo <CNPJ> obrigatório está ausente ou vazio em emit",
                                                    "Campo <xNome> obrigatório está ausente ou vazio em emit",
                                                    "Campo <CRT> obrigatório está ausente ou vazio em emit"};
            linha("sem det")
                << Trocas{{"<det nItem=\"1\"><prod><xProd>ITEM</xProd><vProd>10.00</vProd></prod></det>", ""}}
                << QStringList{"Nenhum item (<det>) encontrado"};
            // The numbers 2 and 3 match both the nItem attribute and the item's position, so this
            // row does not show which one the message uses.
            linha("dois itens sem prod")
                << Trocas{{"</det>", "</det><det nItem=\"2\"/><det nItem=\"3\"><x/></det>"}}
                << QStringList{"Bloco <prod> ausente no item 2", "Bloco <prod> ausente no item 3"};
            linha("prod incompleto") << Trocas{{"<xProd>ITEM</xProd>", "<xProd/>"},
                                               {"<vProd>10.00</vProd>", ""}}
                                     << QStringList{
                                            "Campo <xProd> obrigatório está ausente ou vazio em prod",
                                            "Campo <vProd> obrigatório está ausente ou vazio em prod"};
            linha("sem ICMSTot") << Trocas{{"ICMSTot", "ICMSTox"}}
                                 << QStringList{"Bloco de totais <ICMSTot> não encontrado"};
            linha("vNF vazio") << Trocas{{"<vNF>10.00</vNF>", "<vNF></vNF>"}}
                               << QStringList{"Campo <vNF> obrigatório está ausente ou vazio em ICMSTot"};
            linha("sem pag") << Trocas{{"<pag>", "<pax>"}, {"</pag>", "</pax>"}}
                             << QStringList{"Bloco de pagamento <pag> não encontrado"};
            linha("sem detPag") << Trocas{{"detPag", "detPax"}}
                                << QStringList{"Detalhamento de pagamento <detPag> não encontrado"};
            linha("detPag incompleto")
                << Trocas{{"<tPag>01</tPag>", ""}, {"<vPag>10.00</vPag>", "<vPag> </vPag>"}}
                << QStringList{"Campo <tPag> obrigatório está ausente ou vazio em detPag",
                               "Campo <vPag> obrigatório está ausente ou vazio em detPag"};
            // A second detPag with empty fields gives no message, so only the first detPag is
            // checked.
            linha("segundo detPag nao examinado")
                << Trocas{{"</detPag>", "</detPag><detPag><tPag/><vPag/></detPag>"}} << QStringList{};
            // Errors in six groups all appear, so checking goes on after the first error, and the
            // messages follow the order ide, emit, prod, ICMSTot, detPag.
            linha("tudo na ordem") << Trocas{{"<cUF>35", "<cUF>33"},   {"<cDV>" + dv, "<cDV>3"},
                                             {"<CRT>1</CRT>", ""},     {"<vProd>10.00</vProd>", ""},
                                             {"<vNF>10.00</vNF>", ""}, {"<tPag>01</tPag>", ""}}
                                   << QStringList{"Campo <cUF> valor incorreto: 33 (esperado 35)",
                                                  "Dígito verificador <cDV> (3) não confere (esperado " + dv +
                                                      ")",
                                                  "Campo <CRT> obrigatório está ausente ou vazio em emit",
                                                  "Campo <vProd> obrigatório está ausente ou vazio em prod",
                                                  "Campo <vNF> obrigatório está ausente ou vazio em ICMSTot",
                                                  "Campo <tPag> obrigatório está ausente ou vazio em detPag"};
            // ide, emit and the other groups stay in the text, yet only one message comes back, so
            // nothing is checked once infNFe is not found.
            linha("grupos em outro lugar sem infNFe")
                << Trocas{{"<infNFe ", "<outro "}, {"</infNFe>", "</outro>"}}
                << QStringList{"Tag <infNFe> não encontrada. Estrutura inválida."};
            // Wrapping NFe in nfeProc next to a protNFe still passes, so infNFe is found below the
            // root and not only as its child.
            linha("dentro de nfeProc") << Trocas{{"<NFe ", "<nfeProc versao=\"4.00\"><NFe "},
                                                 {"</NFe>", "</NFe><protNFe><infProt><nProt>135260000000001</"
                                                            "nProt></infProt></protNFe></nfeProc>"}}
                                       << QStringList{};
        }
    }
    // QCOMPARE on QStringList compares size and each element in order, so an extra, missing or
    // reordered message fails the row.
    void regras()
    {
        QFETCH(QString, modelo);
        QFETCH(Trocas, trocas);
        QFETCH(QStringList, mensagens);
        QCOMPARE(validar(modelo, alterado(documento(modelo), trocas)), mensagens);
    }

    // The three points in which the two validators differ.
    void diferencas_data()
    {
        QTest::addColumn<Trocas>("trocas");
        QTest::addColumn<QStringList>("nfce");
        QTest::addColumn<QStringList>("nfe");
        // XmlValidator keeps the blanks and reports " 4 " as a mismatch, while XmlValidatorNfe
        // trims and accepts it. The expected "4" is chave65's last character, because diferencas
        // builds both documents from the model 65 key.
        QTest::newRow("cDV entre brancos")
            << Trocas{{"<cDV>4</cDV>", "<cDV> 4 </cDV>"}}
            << QStringList{"Dígito verificador <cDV> ( 4 ) não confere (esperado 4)"} << QStringList{};
        // XmlValidator reports an empty value for a cDV nested one level deeper inside ide, while
        // XmlValidatorNfe finds it.
        QTest::newRow("cDV aninhado")
            << Trocas{{"<cDV>4</cDV>", "<grupo><cDV>4</cDV></grupo>"}}
            << QStringList{"Dígito verificador <cDV> () não confere (esperado 4)"} << QStringList{};
        // A cDV written with a declared prefix is not found by XmlValidator but is found by
        // XmlValidatorNfe.
        QTest::newRow("cDV com prefixo")
            << Trocas{{"<NFe ", "<NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\" "},
                      {"<cDV>4</cDV>", "<nfe:cDV>4</nfe:cDV>"}}
            << QStringList{"Dígito verificador <cDV> () não confere (esperado 4)"} << QStringList{};
        // An Id attribute with a declared prefix counts as absent for XmlValidator and as present
        // for XmlValidatorNfe.
        QTest::newRow("Id com prefixo") << Trocas{{"<NFe ", "<NFe xmlns:x=\"urn:x\" "}, {" Id=", " x:Id="}}
                                        << QStringList{"Atributo Id ausente em <infNFe>"} << QStringList{};
    }
    void diferencas()
    {
        QFETCH(Trocas, trocas);
        QFETCH(QStringList, nfce);
        QFETCH(QStringList, nfe);
        // The same text for both, but for the model.
        const QString base = documento(QStringLiteral("65"));
        QCOMPARE(XmlValidator::validarComErros(alterado(base, trocas)), nfce);
        // Only mod changes, so the Id still holds chave65 and its check digit 4. That is why the
        // rows can give "4" for both validators.
        const QString baseNfe = alterado(base, {{"<mod>65", "<mod>55"}});
        QCOMPARE(XmlValidatorNfe::validarComErros(alterado(baseNfe, trocas)), nfe);
    }

    void nomesComPrefixo()
    {
        // Every group and field is found by its local name.
        QString xml = documento(QStringLiteral("55"));
        // Moves the namespace from the default to the nfe prefix, so the document stays in the
        // same namespace once the names are prefixed.
        xml.replace(QLatin1String("<NFe xmlns="), QLatin1String("<nfe:NFe xmlns:nfe="));
        // Adds "nfe:" after "<" or "</" on every tag name not already prefixed, for example
        // </ICMSTot> to </nfe:ICMSTot>. The lookahead keeps the renamed root from becoming
        // nfe:nfe:NFe.
        xml.replace(QRegularExpression(QStringLiteral("<(/?)(?!nfe:)([A-Za-z])")),
                    QStringLiteral("<\\1nfe:\\2"));
        // Confirms that the regular expression really changed the tags, so an empty message list
        // cannot come from an unchanged document.
        QVERIFY(xml.contains(QLatin1String("<nfe:ICMSTot>")));
        QCOMPARE(XmlValidatorNfe::validarComErros(xml), QStringList());
    }

    void declaracaoEmOutraCodificacao_data()
    {
        QTest::addColumn<QString>("declaracao");
        // Each declaration is prepended to text that already holds non-ASCII letters and an
        // escaped ampersand. Empty lists from both validators show that a declared Latin-1
        // encoding on decoded text is not treated as an error.
        QTest::newRow("aspas duplas") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
        QTest::newRow("aspas simples") << "<?xml version='1.0' encoding='ISO-8859-1'?>";
        QTest::newRow("utf-8") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    }
    void declaracaoEmOutraCodificacao()
    {
        QFETCH(QString, declaracao);
        // The text as the screens hand it over: already decoded, with its original declaration.
        const QString xml = declaracao + alterado(documento(QStringLiteral("65")),
                                                  {{"<xNome>LOJA", "<xNome>AÇÚCAR &amp; CIA"}});
        QCOMPARE(XmlValidator::validarComErros(xml), QStringList());
        QCOMPARE(XmlValidatorNfe::validarComErros(alterado(xml, {{"<mod>65", "<mod>55"}})), QStringList());
    }

    void erroDoParser_data()
    {
        QTest::addColumn<QString>("xml");
        // Covers empty input, plain text, mismatched and unclosed tags, an unquoted attribute,
        // text before the root and two roots.
        QTest::newRow("vazio") << "";
        QTest::newRow("texto") << "isto não é XML";
        QTest::newRow("malformado") << "<NFe><infNFe Id=\"x\"><ide></infNFe></NFe>";
        QTest::newRow("sem fechar") << "<NFe><infNFe>";
        QTest::newRow("atributo sem aspas") << "<NFe><infNFe Id=NFe1/></NFe>";
        QTest::newRow("texto antes da raiz") << "texto <NFe><infNFe Id=\"NFe1\"/></NFe>";
        QTest::newRow("duas raizes") << "<NFe><infNFe Id=\"NFe1\"/></NFe><NFe/>";
    }
    void erroDoParser()
    {
        QFETCH(QString, xml);
        // Both validators run on the same input, and each must return exactly one message.
        for (const QStringList &r :
             {XmlValidator::validarComErros(xml), XmlValidatorNfe::validarComErros(xml)}) {
            QCOMPARE(r.size(), 1);
            QVERIFY2(r.first().startsWith(QStringLiteral("Erro crítico no parser XML: ")),
                     qPrintable(r.first()));
            // The message must hold more than the fixed prefix, so the parser's own description
            // follows it.
            QVERIFY(r.first().size() > QStringLiteral("Erro crítico no parser XML: ").size());
        }
    }

    // What a conforming parser rejects gets the parser's message alone, whatever the rules would say
    // of the rest of the document.
    void bemFormacaoEstrita_data()
    {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<Trocas>("trocas");
        for (const char *modelo : {"65", "55"}) {
            const auto linha = [&](const char *nome) -> QTestData & {
                return QTest::addRow("%s %s", modelo, nome) << QString::fromLatin1(modelo);
            };
            // Each change breaks a well-formedness rule while the validation rules would still
            // pass, so any rule message next to the parser's would make the row fail.
            linha("& solto") << Trocas{{"<xNome>LOJA", "<xNome>LOJA & CIA"}};
            linha("entidade indefinida") << Trocas{{"<xNome>LOJA", "<xNome>LOJA &nbsp; CIA"}};
            linha("atributo repetido") << Trocas{{"<det nItem=\"1\">", "<det nItem=\"1\" nItem=\"2\">"}};
            linha("prefixo nao declarado") << Trocas{{"<xNome>LOJA</xNome>", "<x:xNome>LOJA</x:xNome>"}};
            linha("prefixo de atributo nao declarado")
                << Trocas{{"<det nItem=\"1\">", "<det x:nItem=\"1\">"}};
            // U+0001 is not an allowed character in XML 1.0.
            linha("U+0001") << Trocas{{"<xNome>LOJA", QStringLiteral("<xNome>LO\u0001JA")}};
            // The sequence ]]> may not appear in character data.
            linha("]]> no texto") << Trocas{{"<xNome>LOJA", "<xNome>LOJA ]]> CIA"}};
            linha("< no atributo") << Trocas{{"<det nItem=\"1\">", "<det nItem=\"<1\">"}};
            linha("& solto no atributo") << Trocas{{"<det nItem=\"1\">", "<det nItem=\"1&2\">"}};
            linha("tPag com &") << Trocas{{"<tPag>01</tPag>", "<tPag>01&02</tPag>"}};
            // An XML declaration is only allowed at the very start of the document, so one after a
            // newline is rejected.
            linha("declaracao fora do inicio") << Trocas{{"<NFe ", "\n<?xml version=\"1.0\"?><NFe "}};
        }
    }
    void bemFormacaoEstrita()
    {
        QFETCH(QString, modelo);
        QFETCH(Trocas, trocas);
        const QString xml = alterado(documento(modelo), trocas);
        const QStringList r = validar(modelo, xml);
        QCOMPARE(r.size(), 1);
        QVERIFY2(r.first().startsWith(QStringLiteral("Erro crítico no parser XML: ")), qPrintable(r.first()));
        QVERIFY(r.first().size() > QStringLiteral("Erro crítico no parser XML: ").size());
    }

    // What a conforming parser accepts stays accepted: declared prefixes, character references, the
    // predefined entities and an entity of the document's own internal subset (never expanded).
    void bemFormadoContinuaValido_data()
    {
        QTest::addColumn<Trocas>("trocas");
        QTest::newRow("referencias e entidades predefinidas")
            << Trocas{{"<xNome>LOJA", "<xNome>LOJA &amp; &lt;CIA&gt; &#233; &#x41; &quot;&apos;"}};
        QTest::newRow("prefixo declarado") << Trocas{
            {"<NFe ", "<NFe xmlns:x=\"urn:x\" "}, {"<xNome>LOJA</xNome>", "<xNome>LOJA</xNome><x:extra/>"}};
        QTest::newRow("entidade do subconjunto interno") << Trocas{
            {"<NFe ", "<!DOCTYPE NFe [<!ENTITY loja \"LOJA\">]><NFe "}, {"<xNome>LOJA", "<xNome>&loja;"}};
        // CDATA lets a raw & and < appear without breaking well-formedness.
        QTest::newRow("CDATA") << Trocas{{"<xNome>LOJA", "<xNome><![CDATA[LOJA & <CIA>]]>"}};
    }
    void bemFormadoContinuaValido()
    {
        QFETCH(Trocas, trocas);
        const QString base = alterado(documento(QStringLiteral("65")), trocas);
        QCOMPARE(XmlValidator::validarComErros(base), QStringList());
        QCOMPARE(XmlValidatorNfe::validarComErros(alterado(base, {{"<mod>65", "<mod>55"}})), QStringList());
    }

    void chaveComLetras()
    {
        // The check ends at the check digit: emit, items, ICMSTot and pag are not examined.
        const QString xml =
            alterado(documento(QStringLiteral("65")), {{chave65, chave65.left(20) + "AB" + chave65.mid(22)},
                                                       {"<cUF>35", "<cUF>33"},
                                                       {"<CRT>1</CRT>", ""},
                                                       {"<pag>", "<pax>"},
                                                       {"</pag>", "</pax>"}});
        const QStringList r = XmlValidator::validarComErros(xml);
        // Only two messages: cUF comes first, so it is checked before the digit, and the second
        // carries the parser prefix even though the XML itself is well formed. The removed CRT and
        // pag produce nothing.
        QCOMPARE(r.size(), 2);
        QCOMPARE(r.at(0), QStringLiteral("Campo <cUF> valor incorreto: 33 (esperado 35)"));
        QVERIFY2(r.at(1).startsWith(QStringLiteral("Erro crítico no parser XML: ")), qPrintable(r.at(1)));
        // A letter in the 44th place is never read.
        QCOMPARE(XmlValidator::validarComErros(
                     alterado(documento(QStringLiteral("65")), {{chave65, chave65.left(43) + "X"}})),
                 QStringList());
    }

    // Every document that a builder writes from a filled-in state passes its validator.
    void idaEVolta_data()
    {
        // idaEVolta picks the builder by the "nfce" prefix and by the endings "entrada",
        // "importacao" and "gerador", so a renamed row can silently run a different variant.
        QTest::addColumn<QString>("variante");
        QTest::newRow("nfce entrada") << "nfce entrada";
        QTest::newRow("nfce importacao") << "nfce importacao";
        QTest::newRow("nfe entrada") << "nfe entrada";
        QTest::newRow("nfe importacao") << "nfe importacao";
        QTest::newRow("nfe gerador") << "nfe gerador";
    }
    void idaEVolta()
    {
        QFETCH(QString, variante);
        const QString dhEmi = QStringLiteral("2026-01-05T09:07:03-03:00");
        const Instalacao inst = teste::instalacaoDosDocumentos();
        if (variante.startsWith(QLatin1String("nfce"))) {
            NfceState e;
            teste::preencherNfce(e);
            const auto v = variante.endsWith(QLatin1String("entrada")) ? fiscal::VarianteNfce::entradaDados()
                                                                       : fiscal::VarianteNfce::importacao();
            const QString xml = fiscal::_montarXmlNfce(e, dhEmi, inst, v);
            QCOMPARE(XmlValidator::validarComErros(xml), QStringList());
            // The other model's validator sees the model.
            QCOMPARE(XmlValidatorNfe::validarComErros(xml),
                     QStringList({"Campo <mod> valor incorreto: 65 (esperado 55)"}));
            // Returns so that the NFe branch below does not run for NFC-e rows.
            return;
        }
        NfeState e;
        teste::preencherNfe(e, 5);
        // Starts from entradaDados, which the "nfe entrada" row keeps. The two checks below
        // replace it for the other rows.
        fiscal::VarianteNfe v = fiscal::VarianteNfe::entradaDados();
        if (variante.endsWith(QLatin1String("importacao")))
            v = fiscal::VarianteNfe::importacao();
        if (variante.endsWith(QLatin1String("gerador")))
            v = fiscal::VarianteNfe::gerador();
        const QString xml = fiscal::_montarXmlNfe(e, dhEmi, inst, v);
        QCOMPARE(XmlValidatorNfe::validarComErros(xml), QStringList());
        // The only message from the other validator concerns mod, so apart from the model the
        // builder's output passes both sets of rules.
        QCOMPARE(XmlValidator::validarComErros(xml),
                 QStringList({"Campo <mod> valor incorreto: 55 (esperado 65)"}));
    }
};

// Generates a main function without a GUI application. The .moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstXmlValidator)
#include "tst_xml_validator.moc"
