#pragma once

// Internal: the one-pass compiler from script text to the checked tree.

#include "ScriptLexer.h"
#include "ScriptNodes_p.h"

#include <optional>

class TScriptCompiler
{
public:
    // Anonymous types go to the owner; names are searched in the scope chain,
    // then in the outer tables (units, system) in order.
    TScriptCompiler(const QString& text, std::vector<const TSymbolTable*> outer,
                    std::function<void(std::unique_ptr<TSymbol>)> owner);

    // The whole program; raises EScriptCompileError at the first fault.
    void CompileProgram(TScriptProgram& program);

    // A host declaration: "procedure P(...)", "function F(...): T" or
    // "constructor C(...)"; the routine of a class when owner is given.
    std::unique_ptr<TFuncSymbol> HostRoutine(TClassSymbol* owner);
    // "Name[Index: T]: T" or "Name: T" of a host class.
    std::unique_ptr<TPropertySymbol> HostProperty();

    // The scope chain where compiling stopped, innermost first.
    std::vector<const TSymbolTable*> ScopeChain() const;

private:
    struct TRoutine
    {
        TFuncSymbol* func = nullptr;
        TScriptBody* body = nullptr;
        TDataSymbol* self = nullptr;
    };
    struct TPending // a property not yet read or written
    {
        PExpr self;
        TPropertySymbol* property = nullptr;
        std::vector<PExpr> index;
        TPos pos;
    };
    struct TDesignator
    {
        PExpr expr;
        std::optional<TPending> pending;
    };

    // tokens
    void next();
    const TScriptToken& peek();
    bool at(ETok kind) const { return m_tok.kind == kind; }
    bool accept(ETok kind);
    void expect(ETok kind, const char* text);
    QString identifier();
    TPos here() const { return {m_tok.line, m_tok.column}; }
    [[noreturn]] void fail(EScriptText text, TPos pos, const QString& a = {}, const QString& b = {});
    [[noreturn]] void refuse(const QString& what) { fail(EScriptText::Unsupported, here(), what); }
    void refuseReserved();
    bool isWord(const char* word) const;
    bool declarationFollows(std::initializer_list<ETok> after);
    std::vector<std::pair<QString, TPos>> nameList();
    TClassSymbol* className();
    PStmt elseAndEnd();

    // names
    TSymbol* lookup(const QString& name) const;
    TSymbolTable& currentTable();
    void checkFree(TSymbolTable& table, const QString& name, TPos pos);
    TDataSymbol* declareVariable(const QString& name, TTypeSymbol* type, TPos pos);
    template <class T>
    T* own(std::unique_ptr<T> type)
    {
        T* raw = type.get();
        m_owner(std::move(type));
        return raw;
    }

    // declarations
    void topLevel();
    void constSection();
    void varSection();
    void typeSection();
    TTypeSymbol* parseType();
    TTypeSymbol* arrayType();
    TTypeSymbol* recordType(const QString& name);
    TTypeSymbol* classType(const QString& name, TPos pos);
    void classMember(TClassSymbol* cls);
    void propertyDeclaration(TClassSymbol* cls);
    void parameters(TFuncSymbol* func);
    std::unique_ptr<TFuncSymbol> routineHeader(bool isFunction, const QString& name, TClassSymbol* owner);
    void routineDeclaration();
    void routineBody(TFuncSymbol* func, TClassSymbol* cls);
    void refuseDirectives();
    qint64 constInt();
    TValue constValue(PExpr& e, TPos pos);

    // statements
    PStmt statement();
    PStmt compound();
    PStmt statementList(std::initializer_list<ETok> ends);
    PStmt simpleStatement();
    PStmt ifStatement();
    PStmt whileStatement();
    PStmt repeatStatement();
    PStmt forStatement();
    PStmt caseStatement();
    PStmt tryStatement();
    PStmt raiseStatement();
    PStmt assignment(PExpr target, TPos pos);

    // expressions
    PExpr expression(TTypeSymbol* expected = nullptr);
    PExpr simpleExpression(TTypeSymbol* expected);
    PExpr term(TTypeSymbol* expected);
    PExpr factor(TTypeSymbol* expected);
    PExpr primary(TTypeSymbol* expected);
    PExpr literal(TValue value, TTypeSymbol* type);
    PExpr arrayLiteral(TTypeSymbol* expected);
    TDesignator designator();
    PExpr resolve(TDesignator d);
    void postfix(TDesignator& d);
    PExpr symbolExpr(TSymbol* sym, const QString& name, TPos pos, TDesignator& d);
    PExpr call(TFuncSymbol* func, PExpr self, TPos pos, TPos memberPos, std::vector<PExpr> given = {}, bool parens = true);
    PExpr builtin(TFuncSymbol* func, TPos pos);
    PExpr selfExpr(TPos pos);
    PExpr variableExpr(TDataSymbol* data, TPos pos);
    PExpr memberAccess(PExpr object, TDesignator& d);
    TPending pendingProperty(PExpr self, TPropertySymbol* property, TPos pos);
    std::vector<PExpr> indexList();
    PExpr binary(EOp op, PExpr left, PExpr right, TPos pos);
    PExpr unary(TUnaryExpr::EKind kind, PExpr operand, TPos pos);
    PExpr coerce(PExpr e, TTypeSymbol* to);
    bool assignable(TTypeSymbol* to, TTypeSymbol* from) const;
    PExpr requireType(PExpr e, ETypeKind kind);
    bool isNeeded(const PExpr& e) const { return e != nullptr; }
    void checkDepth();

    TScriptLexer m_lexer;
    TScriptToken m_tok;
    std::optional<TScriptToken> m_peek;
    std::vector<const TSymbolTable*> m_outer;
    std::function<void(std::unique_ptr<TSymbol>)> m_owner;
    TScriptProgram* m_program = nullptr;
    std::vector<TSymbolTable*> m_scopes; // innermost last
    std::optional<TRoutine> m_routine;
    int m_loops = 0;
    int m_handlers = 0;
    int m_depth = 0;
    // Calls that may write a variable: script routines, var arguments.
    int m_possibleWrites = 0;
    TTypeSymbol* m_integer = nullptr;
    TTypeSymbol* m_float = nullptr;
    TTypeSymbol* m_string = nullptr;
    TTypeSymbol* m_boolean = nullptr;
    TTypeSymbol* m_variant = nullptr;
    TTypeSymbol* m_nil = nullptr;
    TClassSymbol* m_object = nullptr;
    TClassSymbol* m_exception = nullptr;
};
