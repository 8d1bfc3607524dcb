#pragma once

#include "Vantor/Common.h"

#include <cstdint>
#include <list>
#include <string>

namespace Vantor
{
	namespace Data
	{
		// Value type codes of a tree node, shared by the JSON reader and writer
		// and the script table bridge.
		namespace Types
		{
			constexpr uint8_t Branch = 0; // no value of its own
			constexpr uint8_t String = 1;
			constexpr uint8_t Float = 2;  // NiceFloat text
			constexpr uint8_t Int = 3;    // "%i"
			constexpr uint8_t Bool = 4;   // "true" / "false"
			constexpr uint8_t Double = 5; // "%.17g"
			constexpr uint8_t Null = 6;   // empty text
		}

		// Per value kind: its type code, the value as text, and the text read back.
		template <typename T> struct Value;

		template <> struct Value<std::string>
		{
			static constexpr uint8_t Type = Types::String;
			static std::string ToText( const std::string& str ) { return str; }
			static std::string FromText( const std::string& str ) { return str; }
		};

		template <> struct Value<float>
		{
			static constexpr uint8_t Type = Types::Float;
			static std::string ToText( float fValue );
			static float FromText( const std::string& str );
		};

		template <> struct Value<int>
		{
			static constexpr uint8_t Type = Types::Int;
			static std::string ToText( int iValue );
			static int FromText( const std::string& str );
		};

		template <> struct Value<bool>
		{
			static constexpr uint8_t Type = Types::Bool;
			static std::string ToText( bool bValue ) { return bValue ? "true" : "false"; }
			static bool FromText( const std::string& str );
		};

		template <> struct Value<double>
		{
			static constexpr uint8_t Type = Types::Double;
			static std::string ToText( double fValue );
			static double FromText( const std::string& str );
		};

		// The library's generic data tree: a name, a value kept as text, a value
		// type code and an ordered list of children owned by value. A node with
		// children is a branch whatever its code.
		//
		// Copying and destroying walk the tree with an explicit work list, so a
		// tree of any depth is handled without one native frame per level.
		class Tree
		{
		public:
			Tree();
			Tree( const Tree& other );
			Tree( Tree&& other ) noexcept;
			Tree& operator=( const Tree& other );
			Tree& operator=( Tree&& other ) noexcept;
			~Tree();

			// Appends an empty child (empty name and value, type 0) and returns it.
			// References stay valid while this node lives.
			Tree& AddChild();

			Tree& AddChildString( const std::string& strName, const std::string& strValue );
			Tree& AddChildInt( const std::string& strName, int iValue );
			Tree& AddChildDouble( const std::string& strName, double fValue );
			Tree& AddChildBool( const std::string& strName, bool bValue );

			bool HasChildren() const { return !m_Children.empty(); }

			std::string m_strName;
			std::string m_strValue;
			uint8_t m_iType;
			std::list<Tree> m_Children;

		private:
			// Replaces this node's children with a deep copy of other's.
			void CloneNode( const Tree& other );
			// Frees every level below this node.
			void DestroyChildren();
		};
	}
}
