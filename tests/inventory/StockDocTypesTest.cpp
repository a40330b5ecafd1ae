// The vocabulary of stock document types: validity, codes, names, the number-series key
// field, default memos, workflow steps by parameters and the three-rights check.

#include "InventoryFixture.h"
#include "StockDocEngine.h"

// Checks the rules that hang on a document's type, given as class, kind and sign: which types
// exist, how they are coded and named, which record field leads their number series, and which
// workflow steps and rights they need. Most tests walk a table of cases and compare plain return
// values. The database matters mainly for the parameters and rights a test stores, and these stay
// in force until changed, so the order of the sections within a test counts. The last test covers
// adding up, merging and linking records.
class StockDocTypesTest : public InventoryTest
{
};

TEST_P(StockDocTypesTest, ValidTypesCodesAndNames)
{
    const struct
    {
        int docClass, kind, sign;
        bool valid;
        const char* title;  // GetDocTitle with the directory flag
        const char* shortName;
    } cases[] = {
        {0, 0, 1, true, "商品采购单据目录", "购"},       {0, 0, -1, true, "商品销售单据目录", "销"},
        {1, 6, -1, false, "存货盘存单据目录", "盘"},     {1, 6, 1, true, "存货盘存单据目录", "盘"},
        {2, 0, -1, true, "商品销售计划目录", "销计"},    {0, 2, 1, false, "批发调拨零售单据目录", "零"},
        {0, 6, 1, true, "存货损溢单据目录", "损溢"},     {1, 1, 1, false, "产品入库订单目录", ""},
        {0, 7, -1, true, "收款单据目录", "收"},          {0, 8, 1, false, "单据目录", ""},
        {2, 6, 1, false, "存货盘存单据目录", ""},        {0, 5, -1, true, "其它出库（领用）单据目录", "它出"},
    };
    // Naming does not depend on validity: 1/6/-1 is refused as a type but still has its title and
    // short name, while the unknown kind 8 falls back to the general title and an empty short
    // name.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.docClass << "/" << c.kind << "/" << c.sign);
        EXPECT_EQ(IsValidStockDocType(c.docClass, c.kind, c.sign), c.valid);
        EXPECT_EQ(CStockDocEngine::GetDocTitle(true, c.docClass, c.kind, c.sign, false), QString::fromUtf8(c.title));
        EXPECT_EQ(GetBusinessTypeShortName(c.docClass, c.kind, c.sign), QString::fromUtf8(c.shortName));
    }
    // Codes: kind + 10 × class + 30 on the positive side; decoding does not check validity.
    const struct
    {
        int code, sign, docClass, kind;
    } codes[] = {{0, -1, 0, 0}, {30, 1, 0, 0}, {40, 1, 1, 0}, {50, 1, 2, 0}, {36, 1, 0, 6}, {46, 1, 1, 6}, {6, -1, 0, 6},
                 {22, -1, 2, 2}};
    // Each code is checked both ways. For example, 46 is 30 + 10 × 1 + 6, so positive side, class
    // 1, kind 6; 22 lies below 30 and is therefore negative side, class 2, kind 2.
    for (const auto& c : codes) {
        int sign = 0, docClass = 0, kind = 0;
        CStockDocEngine::DecodeDocType(c.code, &sign, &docClass, &kind);
        EXPECT_EQ(QList<int>({sign, docClass, kind}), QList<int>({c.sign, c.docClass, c.kind})) << c.code;
        EXPECT_EQ(CStockDocEngine::EncodeDocType(c.sign, c.docClass, c.kind), c.code);
    }
    int options[11] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The 1 is the positive side's own 30. The first option adds 30 × 2 and the eleventh 30 ×
    // 2048, so the options lie above the plain code and do not disturb it.
    EXPECT_EQ(EncodeDocTypeWithOptions(1, 0, 0, options), 30 * (1 + 2 + 2048));
    EXPECT_EQ(GetDocTableTitle(0, true), QStringLiteral("存货单据目录表"));
    EXPECT_EQ(CStockDocEngine::GetDocTitle(false, 1, 0, -1, false), QStringLiteral("商品销售订单"));
    EXPECT_EQ(CStockDocEngine::GetDocTitle(false, 0, 0, 1, true), QStringLiteral("商品采购"));
    // The link depends on class and kind: kind 0 of class 0 leads to class 1, kind 3 stays within
    // class 0, and -1 means there is no linked class.
    EXPECT_EQ(GetLinkedDocClass(0, 0), 1);
    EXPECT_EQ(GetLinkedDocClass(2, 6), 0);
    EXPECT_EQ(GetLinkedDocClass(0, 3), 0);
    EXPECT_EQ(GetLinkedDocClass(1, 3), -1);
    EXPECT_EQ(GetStockDocTypeIcon(1, 0, -1), 517);
    // A kind without an icon gives 0.
    EXPECT_EQ(GetStockDocTypeIcon(0, 9, 1), 0);
}

TEST_P(StockDocTypesTest, TheNumberSeriesKeyField)
{
    const struct
    {
        int docClass, kind, sign;
        const char* column;
        const char* label;
    } cases[] = {
        {0, 7, 1, "JNO", "付款账户"},  {0, 7, -1, "JNO", "收款账户"}, {0, 0, 1, "LNO", "仓库"},
        {0, 3, -1, "LNO", "调出仓库"}, {1, 0, 1, "", ""},             {1, 6, 1, "", ""},
        {0, 2, -1, "FNO", "零点"},     {0, 5, -1, "FNO", "部门"},     {0, 0, -1, "FNO2", "销售部门"},
        {1, 0, -1, "FNO2", "销售部门"}, {2, 0, -1, "FNO2", "销售部门"},
    };
    CStockDocEngine r;
    for (const auto& c : cases) {
        QString column, label;
        // The same record serves all cases, because the field is chosen by the arguments and not
        // by the record's own YW and F, which stay unset.
        const QString* field = r.GetDocKeyField(c.docClass, c.kind, c.sign, &column, &label);
        EXPECT_EQ(column, QString::fromLatin1(c.column)) << c.docClass << "/" << c.kind << "/" << c.sign;
        EXPECT_EQ(label, QString::fromUtf8(c.label)) << c.docClass << "/" << c.kind << "/" << c.sign;
        // A null pointer and an empty column name must go together, so a caller may test either
        // one.
        EXPECT_EQ(field == nullptr, column.isEmpty());
    }
    // Both output pointers may be null. The result points into the record itself and is valid only
    // as long as the record lives.
    EXPECT_EQ(r.GetDocKeyField(0, 0, -1, nullptr, nullptr), &r.FNO2);
}

TEST_P(StockDocTypesTest, DefaultMemos)
{
    const struct
    {
        int docClass, kind, sign;
        double nu, amount;
        const char* name;
        const char* memo;
    } cases[] = {
        {0, 0, -1, -2, 0, "甲公司", "售给甲公司(退)"}, {0, 0, 1, 0, 0, "", "购进(调)"},
        {0, 0, 1, 3, 0, "乙", "从乙购进"},            {0, 2, -1, 1, 0, "", "调往零售点"},
        {0, 5, 1, 1, 0, "", "入库"},                  {0, 5, -1, 1, 0, "车间", "车间领出"},
        {0, 6, 1, -1, 0, "", "损溢调整"},             {0, 7, 1, 0, -5, "丙", "退回丙货款"},
        {0, 7, -1, 0, 5, "丙", "收取丙货款"},         {1, 0, 1, 1, 0, "乙", "向乙订货"},
        {1, 0, -1, 1, 0, "乙", "乙订货"},             {2, 0, 1, 1, 0, "", "计划"},
    };
    // For kind 0 the sign of the quantity picks the suffix: -2 marks a return and 0 an adjustment.
    // Kind 7 goes by the amount instead, so -5 on the positive side turns a payment into a refund.
    // An empty name gives a general wording.
    for (const auto& c : cases) {
        CStockDocEngine r;
        r.YW = c.kind;
        r.F = c.sign;
        r.NU = c.nu;
        // Both amounts are set alike, so the case holds whichever of them the memo is made from.
        r.MY = r.MYS = c.amount;
        EXPECT_EQ(r.MakeDefaultMemo(c.docClass, QString::fromUtf8(c.name)), QString::fromUtf8(c.memo));
    }
}

TEST_P(StockDocTypesTest, WorkflowStepsFollowTheParameters)
{
    // Sale document: 0, 4, 5, 6 always; 1 with parameter 3, 2 with 5, 7 and 8 with the link.
    QList<int> steps;
    CStockDocEngine::ListFlowSteps(1, 0, 0, -1, &steps);
    EXPECT_EQ(steps, QList<int>({0, 4, 5, 6}));
    // These three stay in force for the rest of the test; the short list above is only right
    // before them.
    StoreParam(1, 1);
    StoreParam(3, 1);
    StoreParam(5, 1);
    const struct
    {
        int context, docClass, kind, sign;
        QList<int> steps;
    } cases[] = {
        {1, 0, 0, -1, {0, 1, 2, 4, 5, 6, 7, 8}}, {0, 0, 0, -1, {0, 1, 2, 4, 5, 6}}, {2, 0, 0, -1, {0, 2, 4, 5, 6, 7, 8}},
        {1, 2, 0, -1, {0, 6}},                   {1, 0, 7, 1, {5, 6, 7}},           {1, 1, 0, 1, {0, 1, 6}},
        {1, 0, 0, 1, {0, 2, 5, 6, 7}},
    };
    // The same list is passed each time, so the call must replace its content and not append to
    // it. Contexts differ for one sale: 0 drops the voucher steps 7 and 8, and 2 drops step 1.
    for (const auto& c : cases) {
        EXPECT_EQ(CStockDocEngine::ListFlowSteps(c.context, c.docClass, c.kind, c.sign, &steps), c.steps.size());
        EXPECT_EQ(steps, c.steps) << c.context << "/" << c.docClass << "/" << c.kind << "/" << c.sign;
    }
    // Step 9 appears in none of the lists yet applies here: it stands for the voucher steps 7 and
    // 8 taken together.
    EXPECT_TRUE(CStockDocEngine::IsFlowStepApplicable(2, 0, 0, -1, 9));
    // A sign of 0 asks for the name that covers both sides, receiving and paying.
    EXPECT_EQ(CStockDocEngine::GetFlowStepName(0, 0, 0, 5, 1), QStringLiteral("收付款"));
    EXPECT_EQ(CStockDocEngine::GetFlowStepName(0, 6, -1, 2, 1), QStringLiteral("仓管"));
    EXPECT_EQ(CStockDocEngine::GetFlowStepName(0, 0, -1, 7, 1), QStringLiteral("成本凭证"));
    // Class 1 has no voucher step, so the name is empty even with the link on.
    EXPECT_EQ(CStockDocEngine::GetFlowStepName(1, 0, -1, 7, 1), QString());
    EXPECT_EQ(GetFlowStepRightName(0), QStringLiteral("开新单流程操作"));
}

TEST_P(StockDocTypesTest, TheThreeRightsMessage)
{
    // Without parameter 5 step 2 would not apply, and the check would refuse it without any
    // message.
    StoreParam(5, 1);
    const QString head = QStringLiteral("执行此功能，需要同时具有：商品购销单据、销售出库或收款、出库流程操作三个权限。");
    const struct
    {
        std::initializer_list<const char*> rights;
        bool allowed;
        const char* tail;
    } cases[] = {
        {{"0710", "0742"}, false, "目前你不具备：销售出库或收款1个权限！"},
        {{"0742"}, false, "目前你不具备：商品购销单据、销售出库或收款2个权限！"},
        {{}, false, "目前你都不具备！"},
        {{"0710", "0751", "0742"}, true, ""},
    };
    for (const auto& c : cases) {
        // Granting replaces the earlier rights: the second case holds 0742 alone and must miss
        // 0710, which the first case had.
        GrantRights(c.rights);
        QString message;
        EXPECT_EQ(CStockDocEngine::CheckFlowStepRights(0, 0, -1, 2, true, &message), c.allowed);
        EXPECT_EQ(message, c.allowed ? QString() : head + QString::fromUtf8(c.tail));
    }
    // A step that does not apply is refused silently; the voucher step names the link first.
    QString message;
    EXPECT_FALSE(CStockDocEngine::CheckFlowStepRights(0, 0, -1, 3, true, &message));
    EXPECT_EQ(message, QString());
    // Step 9 applies only with the link on. The three stock rights are then all present, so the
    // refusal below comes from the missing 0112 alone.
    StoreParam(1, 1);
    GrantRights({"0710", "0751", "0747"});
    EXPECT_FALSE(CStockDocEngine::CheckFlowStepRights(0, 0, -1, 9, true, &message));
    EXPECT_EQ(message, QStringLiteral("你没有复式账的凭证制作权限！"));
    GrantRights({"0710", "0751", "0747", "0112"});
    EXPECT_TRUE(CStockDocEngine::CheckFlowStepRights(0, 0, -1, 8, true, &message));
}

TEST_P(StockDocTypesTest, RecordArithmeticAndSourceLinks)
{
    CStockDocEngine a;
    a.F = 1;
    a.KNO = QStringLiteral("A");
    a.NU = 2;
    a.MYM = 100;
    a.MYS = 80;
    CStockDocEngine b = a;
    // The rate is worked out anew from the sums: gross 200 less net 160 is 40, which is 20 percent
    // of 200.
    a.Add(b);
    EXPECT_DOUBLE_EQ(a.NU, 4);
    EXPECT_DOUBLE_EQ(a.MYPERCENT, 20);
    b.F = -1;
    a.Add(b);
    EXPECT_DOUBLE_EQ(a.NU, 2) << "a line of the other sign is subtracted";
    CStockDocEngine zero;
    zero.F = 1;
    zero.MYS = 5;
    // Adding a record to itself must work too; with a gross amount of 0 the rate becomes 0 instead
    // of a division by zero.
    zero.Add(zero);
    EXPECT_DOUBLE_EQ(zero.MYPERCENT, 0) << "no gross amount, no rate";

    CStockDocEngineArray lines, more;
    for (const char* code : {"A", "B", "A ", "A"}) {
        CStockDocEngine r = b;
        // The sign is set back because b was turned negative above, and merging such lines would
        // subtract.
        r.F = 1;
        r.KNO = QString::fromLatin1(code);
        r.NU = 1;
        more.append(r);
    }
    MergeLinesByItem(lines, more, 1);
    ASSERT_EQ(lines.size(), 3) << "a trailing blank makes another item";
    EXPECT_DOUBLE_EQ(lines[0].NU, 2);
    lines[1].NU = 1e-7;
    lines[2].NU = 2e-7;
    // The limit lies between the two quantities: B with 1e-7 counts as empty and goes, the line
    // with 2e-7 stays. The result is the number of lines left, not of those removed.
    EXPECT_EQ(RemoveEmptyLines(lines), 2);
    EXPECT_EQ(lines[1].KNO, QStringLiteral("A "));

    CStockDocEngine in;
    in.YW = 3;
    in.F = 1;
    in.FDO = QStringLiteral("02");
    in.HDO = QStringLiteral("01");
    in.fDH = QStringLiteral("0007");
    CStockDocEngine key;
    // The source of a transfer in is the transfer out: the sign is turned, the unit comes from FDO
    // and the number from fDH.
    key.MakeSourceKey(in);
    EXPECT_EQ(key.F, -1);
    EXPECT_EQ(key.HDO, QStringLiteral("02"));
    EXPECT_EQ(key.DH, QStringLiteral("0007"));

    CStockDocEngine source;
    source.YW = 0;
    source.HDO = QStringLiteral("03");
    source.LNO = QStringLiteral("W1");
    source.FNO = QStringLiteral("C1");
    source.OPR[0] = QStringLiteral("201");
    source.OPR[4] = QStringLiteral("202");
    CStockDocEngine line;
    line.YW = 0;
    line.FDO = QStringLiteral("X");
    line.HDO = QStringLiteral("Y");
    // The line keeps its own FDO and HDO, takes LNO and FNO crosswise from the source, and gets
    // the source's OPR[0], 201, in its OPR[4] rather than the 202 found there.
    line.CopyLineFromSource(source);
    EXPECT_EQ(QStringList({line.FDO, line.HDO, line.LNO, line.FNO, line.OPR[4]}),
              QStringList({"X", "Y", "C1", "W1", "201"}));
}

KX_INSTANTIATE_FILE_BACKEND(StockDocTypesTest);
