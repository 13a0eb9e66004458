// The sections inside the report pages.
#include "batchjob/batchwizardjobclass.h"

void BatchWizardJobClass::reports_CompileGrandTotals(StrStoreW &out, int32_t /*page*/)
{
    out.setString(u"");
}

void BatchWizardJobClass::reports_CompileSummary() {}

void BatchWizardJobClass::reports_CompileImportantMessages() {}

void BatchWizardJobClass::reports_CompileDup_Work(int /*mode*/) {}

void BatchWizardJobClass::reports_CompileMasterLinkReport() {}
