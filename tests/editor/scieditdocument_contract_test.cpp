/*
 * Runs the shared EditDocument contract tests on SciEditDocument, with make() building a new
 * document per call.
 */
#include "editor/scieditdocument.h"
#include "model/editdocument_contract.h"

namespace {

struct SciMaker
{
    static std::shared_ptr<EditDocument> make() { return std::make_shared<SciEditDocument>(); }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Scintilla, EditDocumentContract, testing::Types<SciMaker>);
